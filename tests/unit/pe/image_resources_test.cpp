// The Windows executable's resources: exactly the icon group 32512 with icons 1 to 6, version block 1
// and manifest 1, all in language 1033, with the content each one must have.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "built_executable.hpp"
#include "pe_resources.hpp"
#include "png_file.hpp"
#include "version_info.hpp"
#include "xml_elements.hpp"

namespace {

constexpr std::uint32_t kLanguageEnglishUs = 1033;
constexpr std::uint32_t kApplicationIconGroup = 32512;

class ImageResources : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    image_ = pe::built_executable(why);
    if (image_ == nullptr) GTEST_FAIL() << why;
    // A fatal failure here also keeps the test body from running, so the tests start with a
    // completely read resource list.
    ASSERT_NO_THROW(resources_ = pe::read_resources(*image_));
  }

  // The one resource of `type` and numeric `id`; fails the test when there is not exactly one.
  const pe::Resource* find(std::uint32_t type, std::uint32_t id) const {
    const pe::Resource* found = nullptr;
    for (const auto& r : resources_) {
      // Whole keys are compared with is_name set to false, so an entry identified by a string does
      // not match. The language is left out, which is why one resource in two languages is found
      // twice.
      if (r.type == pe::ResourceKey{false, type, {}} && r.name == pe::ResourceKey{false, id, {}}) {
        EXPECT_EQ(found, nullptr) << "resource " << type << "/" << id << " appears in several languages";
        found = &r;
      }
    }
    // Not fatal, because the ASSERT macros need a function returning void. Callers get a null
    // pointer after the failure is recorded and have to check it before use.
    EXPECT_NE(found, nullptr) << "no resource " << type << "/" << id;
    // Points into resources_, so it is valid while the fixture exists and the vector stays
    // unchanged.
    return found;
  }

  const pe::PeImage* image_ = nullptr;
  std::vector<pe::Resource> resources_;
};

TEST_F(ImageResources, HoldExactlyTheIconsVersionAndManifestInEnglishUs) {
  // Keyed by type and id without the language. The same pair in a second language makes emplace
  // report false, a duplicate that the set comparison at the end could not show.
  std::set<std::pair<std::uint32_t, std::uint32_t>> seen;
  for (const auto& r : resources_) {
    EXPECT_FALSE(r.type.is_name || r.name.is_name || r.language.is_name) << "named entry " << r.name.name;
    EXPECT_EQ(r.language.id, kLanguageEnglishUs) << "resource " << r.type.id << "/" << r.name.id;
    EXPECT_TRUE(seen.emplace(r.type.id, r.name.id).second) << "twice: " << r.type.id << "/" << r.name.id;
  }
  const std::set<std::pair<std::uint32_t, std::uint32_t>> expected = {
      {pe::kRtIcon, 1}, {pe::kRtIcon, 2}, {pe::kRtIcon, 3}, {pe::kRtIcon, 4}, {pe::kRtIcon, 5}, {pe::kRtIcon, 6},
      {pe::kRtGroupIcon, kApplicationIconGroup}, {pe::kRtVersion, 1}, {pe::kRtManifest, 1},
  };
  // Equality works in both directions: a missing resource fails, and so does an extra one.
  EXPECT_EQ(seen, expected);
}

TEST_F(ImageResources, IconGroupListsSixPngIconsSmallestFirst) {
  const auto* group_resource = find(pe::kRtGroupIcon, kApplicationIconGroup);
  ASSERT_NE(group_resource, nullptr);
  pe::GroupIconDirectory group;
  ASSERT_NO_THROW(group = pe::read_group_icon(group_resource->data));
  EXPECT_EQ(group.reserved, 0);
  EXPECT_EQ(group.type, 1);

  const std::uint32_t sizes[] = {16, 24, 32, 48, 64, 256};
  // The loop indexes sizes by the entry number, so a differing count has to stop the test first.
  ASSERT_EQ(group.entries.size(), std::size(sizes));
  for (std::size_t i = 0; i < group.entries.size(); ++i) {
    const auto& e = group.entries[i];
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    // Width and height are single bytes in the group entry too; 256 is written as 0.
    const std::uint8_t written = sizes[i] == 256 ? 0 : static_cast<std::uint8_t>(sizes[i]);
    EXPECT_EQ(e.width, written);
    EXPECT_EQ(e.height, written);
    EXPECT_EQ(e.colour_count, 0);
    EXPECT_EQ(e.reserved, 0);
    EXPECT_EQ(e.planes, 1);
    EXPECT_EQ(e.bit_count, 32);
    // The ids follow the order of the entries: the 16-pixel image is icon 1, the 256-pixel one
    // icon 6.
    EXPECT_EQ(e.icon_id, i + 1);
    // Unlike an entry of an icon file, a group entry holds a resource id in place of a file
    // offset. The image itself is the icon resource with that id.
    const auto* icon = find(pe::kRtIcon, e.icon_id);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(e.bytes_in_resource, icon->data.size());
    const auto png = icons::read_png_structure(icon->data);
    EXPECT_EQ(png.header.width, sizes[i]);
    EXPECT_EQ(png.header.height, sizes[i]);
  }
}

TEST_F(ImageResources, IconsAreTheImagesOfTheApplicationIconFile) {
  // Kept in a variable because the entries read from it hold spans, which do not own the bytes.
  const auto ico_bytes = icons::read_file(TALVENOR_ICON_FILE);
  const auto ico = icons::read_ico(ico_bytes);
  ASSERT_EQ(ico.entries.size(), 6u);
  for (std::uint32_t id = 1; id <= 6; ++id) {
    const auto* icon = find(pe::kRtIcon, id);
    ASSERT_NE(icon, nullptr);
    // Ids count from 1 and entries from 0, so icon 1 is compared with entry 0. The size assertion
    // above keeps id - 1 in range.
    const auto& image = ico.entries[id - 1].image;
    EXPECT_TRUE(std::equal(icon->data.begin(), icon->data.end(), image.begin(), image.end())) << "icon " << id;
  }
}

TEST_F(ImageResources, VersionBlockCarriesTheApplicationVersionAndNames) {
  const auto* resource = find(pe::kRtVersion, 1);
  ASSERT_NE(resource, nullptr);
  pe::VersionInfo info;
  ASSERT_NO_THROW(info = pe::read_version_info(resource->data));
  EXPECT_EQ(info.key, "VS_VERSION_INFO");

  const auto& f = info.fixed;
  // 0.1.0.0
  constexpr std::uint32_t kMs = (0u << 16) | 1u;
  // Each 32-bit half packs two 16-bit numbers, the first in the high word. So 0.1 gives (0 << 16)
  // | 1 = 1 in the upper half and 0.0 gives 0 in the lower.
  constexpr std::uint32_t kLs = 0u << 16;
  EXPECT_EQ(f.signature, pe::kFixedFileInfoSignature);
  EXPECT_EQ(f.file_version_ms, kMs);
  EXPECT_EQ(f.file_version_ls, kLs);
  EXPECT_EQ(f.product_version_ms, kMs);
  EXPECT_EQ(f.product_version_ls, kLs);
  // The mask says which bits of flags are meaningful. With flags at zero, none of them, such as
  // debug or prerelease, is set.
  EXPECT_EQ(f.flags_mask, 0x3Fu);
  EXPECT_EQ(f.flags, 0u);
  EXPECT_EQ(f.os, 0x00040004u) << "VOS_NT_WINDOWS32";
  EXPECT_EQ(f.type, 1u) << "VFT_APP";
  EXPECT_EQ(f.subtype, 0u);
  EXPECT_EQ(f.date_ms, 0u);
  EXPECT_EQ(f.date_ls, 0u);

  EXPECT_EQ(info.blocks, (std::vector<std::string>{"StringFileInfo", "VarFileInfo"}));
  ASSERT_EQ(info.string_tables.size(), 1u);
  // The key is language and code page in hexadecimal: 0000 is language-neutral and 04b0 is 1200,
  // UTF-16. It has to agree with the translation pair checked at the end of this test.
  EXPECT_EQ(info.string_tables[0].key, "000004b0");
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"CompanyName", "vornhaldt"}, {"FileDescription", "Talvenor"}, {"FileVersion", "0.1.0"},
      {"ProductName", "Talvenor"},  {"ProductVersion", "0.1.0"},
  };
  // Both sides are vectors, so the order of the strings counts as well as their content, and an
  // additional string fails.
  EXPECT_EQ(info.string_tables[0].strings, strings);
  EXPECT_EQ(info.translations, (std::vector<pe::Translation>{{0x0000, 1200}}));
}

TEST_F(ImageResources, ManifestOnlyDependsOnCommonControlsSix) {
  const auto* resource = find(pe::kRtManifest, 1);
  ASSERT_NE(resource, nullptr);
  const std::string text(resource->data.begin(), resource->data.end());
  std::vector<pe::XmlElement> elements;
  ASSERT_NO_THROW(elements = pe::scan_xml_elements(text)) << text;

  using Attributes = std::map<std::string, std::string>;
  // In document order, each element the child of the one before. As the list is complete, any
  // further element, such as a trustInfo block, fails the count below.
  const std::vector<std::pair<std::string, Attributes>> expected = {
      {"assembly", {{"xmlns", "urn:schemas-microsoft-com:asm.v1"}, {"manifestVersion", "1.0"}}},
      {"dependency", {}},
      {"dependentAssembly", {}},
      {"assemblyIdentity",
       {{"type", "win32"},
        {"name", "Microsoft.Windows.Common-Controls"},
        {"version", "6.0.0.0"},
        {"processorArchitecture", "*"},
        {"publicKeyToken", "6595b64144ccf1df"},
        {"language", "*"}}},
  };
  ASSERT_EQ(elements.size(), expected.size()) << text;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(elements[i].name, expected[i].first);
    // Attributes are compared as maps, so the order in which the manifest writes them does not
    // matter.
    EXPECT_EQ(elements[i].attributes, expected[i].second) << elements[i].name;
    // The index doubles as the nesting depth: assembly is at 0, assemblyIdentity at 3.
    EXPECT_EQ(elements[i].depth, static_cast<int>(i)) << elements[i].name << " nests in the one before";
  }
}

}  // namespace
