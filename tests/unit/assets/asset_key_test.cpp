// Asset keys by the rules of Windows paths.
#include <gtest/gtest.h>

#include "platform/assets.hpp"

namespace assets_test {
namespace {

struct KeyCase {
  const char* path;
  const char* key;
};

const KeyCase key_cases[] = {
    {"", "/"},
    {"/", "/"},
    {"\\", "/"},
    {"index.html", "/index.html"},
    {"/index.html", "/index.html"},
    {"a/b/c.js", "/a/b/c.js"},
    {"a\\b\\c.js", "/a/b/c.js"},
    {"a/b\\c.js", "/a/b/c.js"},
    {"a//b///c", "/a/b/c"},
    {"a/b/", "/a/b"},
    {"./a/./b/.", "/a/b"},
    {".", "/"},
    {"a/../b", "/a/../b"},
    {"..", "/.."},
    {"../../etc/passwd", "/../../etc/passwd"},
    {"...", "/..."},
    {".hidden", "/.hidden"},
    // Drive and device prefixes are kept, so the key never matches a table entry.
    {"C:", "C:"},
    {"C:/index.html", "C:/index.html"},
    {"c:index.html", "c:/index.html"},
    {"C:\\a\\..\\b", "C:/a/../b"},
    {"\\\\server\\share\\index.html", "\\\\server\\share/index.html"},
    {"//server/share/index.html", "//server/share/index.html"},
    {"\\\\?\\C:\\index.html", "\\\\?\\C:/index.html"},
    {"\\\\.\\pipe\\name", "\\\\.\\pipe/name"},
    {"a:b", "a:/b"},
    // Not prefixes: a colon elsewhere, a digit before the colon.
    {"ab:c", "/ab:c"},
    {"1:/x", "/1:/x"},
    {"/C:/x", "/C:/x"},
};

class AssetKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(AssetKey, FollowsWindowsPathRules) { EXPECT_EQ(platform::asset_key(GetParam().path), GetParam().key); }

INSTANTIATE_TEST_SUITE_P(Table, AssetKey, ::testing::ValuesIn(key_cases));

}  // namespace
}  // namespace assets_test
