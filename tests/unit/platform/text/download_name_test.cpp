/*
 * Checks how a suggested download name is reduced to one plain file name, how a number is put into
 * it, and how the first unused number is found. The steps build on each other: the search tries
 * the numbered forms of a name, with 0 standing for the name itself, against a test supplied by
 * the caller.
 */
#include "text/download_name.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace platform::detail {
namespace {

struct NameCase {
  const char* suggested;
  const char* expected;
};

// Only the part after the last slash or backslash counts; leading dots and outer blanks go, and
// control characters become underscores. If nothing is left, the name is "download".
TEST(SafeDownloadName, KeepsOneHarmlessFileName) {
  const NameCase cases[] = {
      {"report.pdf", "report.pdf"},
      {"score sheet (final).csv", "score sheet (final).csv"},
      {"../../.bashrc", "bashrc"},
      {"C:\\Users\\player\\save.dat", "save.dat"},
      {"/etc/passwd", "passwd"},
      {"..", "download"},
      {".", "download"},
      {"", "download"},
      {"   ", "download"},
      {"dir/", "download"},
      {"line\nbreak\t.txt", "line_break_.txt"},
      {"  padded.txt  ", "padded.txt"},
      {"\xc3\xa9t\xc3\xa9.txt", "\xc3\xa9t\xc3\xa9.txt"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(safe_download_name(c.suggested), c.expected) << c.suggested;
}

// The number goes before the last dot, or before ".tar" when that precedes the compression suffix
// and has a name in front of it: "tar.gz" alone gives "tar (1).gz". A dot at the very start opens
// no extension.
TEST(NumberedDownloadName, InsertsTheNumberBeforeTheExtension) {
  const NameCase cases[] = {
      {"report.pdf", "report (1).pdf"},
      {"archive.tar.gz", "archive (1).tar.gz"},
      {"archive.tar.zst", "archive (1).tar.zst"},
      {"notes.gz", "notes (1).gz"},
      {"tar.gz", "tar (1).gz"},
      {"v1.2.zip", "v1.2 (1).zip"},
      {"README", "README (1)"},
      {".profile", ".profile (1)"},
      {"trailing.", "trailing (1)."},
  };
  for (const NameCase& c : cases) EXPECT_EQ(numbered_download_name(c.suggested, 1), c.expected) << c.suggested;
  EXPECT_EQ(numbered_download_name("report.pdf", 0), "report.pdf");
  EXPECT_EQ(numbered_download_name("report.pdf", 12), "report (12).pdf");
}

TEST(FirstFreeDownloadNumber, SkipsEveryNameTaken) {
  const std::set<std::string> taken = {"save.dat", "save (1).dat", "save (3).dat", "a (1).tar.gz"};
  const auto is_taken = [&taken](const std::string& name) { return taken.count(name) != 0; };
  // The name itself and number 1 are taken, so 2 is the answer; the search does not reach the
  // taken 3.
  EXPECT_EQ(first_free_download_number("save.dat", 100, is_taken), 2u);
  EXPECT_EQ(first_free_download_number("fresh.dat", 100, is_taken), 0u);
  EXPECT_EQ(first_free_download_number("a.tar.gz", 100, is_taken), 0u);
  // Number 1 is taken as well, yet it is returned: a result equal to the limit means the search
  // ended, not that the name is free.
  EXPECT_EQ(first_free_download_number("save.dat", 1, is_taken), 1u) << "stops at the limit";
  EXPECT_EQ(first_free_download_number("x", 5, [](const std::string&) { return true; }), 5u);
}

}  // namespace
}  // namespace platform::detail
