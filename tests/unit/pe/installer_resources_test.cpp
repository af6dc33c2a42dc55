// The Windows installer Talvenor-Setup-0.1.0.exe read as a PE file: a 64-bit image (this is what lets it
// run where only 64-bit programs do) that asks for no administrator rights, its own version block, and
// the application icon as its icon.
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pe_image.hpp"
#include "pe_resources.hpp"
#include "png_file.hpp"
#include "version_info.hpp"

namespace {

constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;

class InstallerResources : public testing::Test {
 protected:
  // Runs once before the first test of the suite, so the installer is loaded and parsed a single
  // time. A missing file is noted in error_ here and reported by SetUp for each test.
  static void SetUpTestSuite() {
    const std::filesystem::path path = std::filesystem::path(TALVENOR_WINDOWS_PACKAGES) / "Talvenor-Setup-0.1.0.exe";
    if (!std::filesystem::exists(path)) {
      error_ = path.string() + " does not exist: build the windows preset first (it makes the installer with "
               "makensis from the Debian package 'nsis')";
      // Returning with image_ still null is what makes SetUp fail.
      return;
    }
    try {
      image_ = std::make_unique<pe::PeImage>(pe::PeImage::load(path));
      resources_ = pe::read_resources(*image_);
    } catch (const std::exception& e) {
      error_ = path.string() + ": " + e.what();
    }
  }
  static void TearDownTestSuite() { image_.reset(); }

  void SetUp() override {
    // Ends the test before its body runs, so the bodies may dereference image_.
    if (image_ == nullptr) GTEST_FAIL() << error_;
  }

  // Gives back all matches in any language and leaves the count to the caller; the tests for
  // single resources assert a size of one before taking element 0. The pointers refer to
  // resources_, which must not change while they are in use.
  static std::vector<const pe::Resource*> of_type(std::uint32_t type) {
    std::vector<const pe::Resource*> found;
    for (const auto& r : resources_) {
      if (r.type == pe::ResourceKey{false, type, {}}) found.push_back(&r);
    }
    return found;
  }

  // GoogleTest makes a new fixture object for each test, so what the tests share has to be static.
  static inline std::unique_ptr<pe::PeImage> image_;
  static inline std::vector<pe::Resource> resources_;
  static inline std::string error_;
};

TEST_F(InstallerResources, IsA64BitImage) {
  EXPECT_EQ(image_->coff().machine, kMachineAmd64);
  EXPECT_EQ(image_->optional().magic, kPe32PlusMagic);
}

TEST_F(InstallerResources, RunsWithTheRightsOfTheUserWhoStartsIt) {
  const auto manifests = of_type(pe::kRtManifest);
  ASSERT_EQ(manifests.size(), 1u);
  const std::string text(manifests[0]->data.begin(), manifests[0]->data.end());
  // NSIS's manifest has text content, which the resource tests' element scanner refuses: the level
  // attribute of each requestedExecutionLevel element is read here on its own.
  std::vector<std::string> levels;
  // The trailing space requires an attribute to follow the name. The closing tag does not match,
  // since it has a slash after the bracket.
  const std::string element = "<requestedExecutionLevel ";
  const std::string attribute = "level=\"";
  // Searching on from at + 1 steps past the element just read; from at itself the same one would
  // be found forever.
  for (auto at = text.find(element); at != std::string::npos; at = text.find(element, at + 1)) {
    const auto end = text.find('>', at);
    const auto level = text.find(attribute, at);
    // The level found must lie before the closing bracket of this element. Otherwise an element
    // without the attribute would pick up the level of a later one.
    ASSERT_TRUE(end != std::string::npos && level != std::string::npos && level < end) << text;
    const auto value = level + attribute.size();
    // The value runs from behind the opening quote to the next quote. The attribute text is 7
    // characters long, so a match at 30 puts the value at 37, and a closing quote at 46 gives the
    // 9 characters of asInvoker.
    levels.push_back(text.substr(value, text.find('"', value) - value));
  }
  // Comparing the whole list requires exactly one such element. With asInvoker Windows starts the
  // program with the rights of its parent process and no elevation prompt.
  EXPECT_EQ(levels, std::vector<std::string>{"asInvoker"});
}

TEST_F(InstallerResources, VersionBlockNamesTheSetupOfTalvenor010ByVornhaldt) {
  const auto versions = of_type(pe::kRtVersion);
  ASSERT_EQ(versions.size(), 1u);
  const pe::VersionInfo info = pe::read_version_info(versions[0]->data);
  EXPECT_EQ(info.fixed.signature, pe::kFixedFileInfoSignature);
  // Version 0.1 packed as high and low word, which gives 1; the lower half holds 0.0.
  EXPECT_EQ(info.fixed.file_version_ms, (0u << 16) | 1u);
  EXPECT_EQ(info.fixed.file_version_ls, 0u << 16);
  EXPECT_EQ(info.fixed.product_version_ms, (0u << 16) | 1u);
  EXPECT_EQ(info.fixed.product_version_ls, 0u);

  ASSERT_EQ(info.string_tables.size(), 1u);
  // Turned into a map so that the order of the strings in the block does not matter, unlike in the
  // test of the application's own version block.
  const std::map<std::string, std::string> strings(info.string_tables[0].strings.begin(),
                                                   info.string_tables[0].strings.end());
  const std::map<std::string, std::string> expected = {
      {"CompanyName", "vornhaldt"},      {"FileDescription", "Talvenor Setup"}, {"FileVersion", "0.1.0"},
      {"LegalCopyright", "vornhaldt"},   {"ProductName", "Talvenor"},           {"ProductVersion", "0.1.0"},
  };
  EXPECT_EQ(strings, expected);
}

TEST_F(InstallerResources, IconIsTheApplicationIcon) {
  const auto groups = of_type(pe::kRtGroupIcon);
  ASSERT_EQ(groups.size(), 1u) << "the installer carries one icon group";
  const pe::GroupIconDirectory group = pe::read_group_icon(groups[0]->data);

  const auto ico_bytes = icons::read_file(TALVENOR_ICON_FILE);
  const auto ico = icons::read_ico(ico_bytes);
  ASSERT_EQ(group.entries.size(), ico.entries.size());

  // Group entries refer to their images by id, so the icon resources are indexed by id and may be
  // listed in any order.
  std::map<std::uint32_t, const pe::Resource*> icons_by_id;
  for (const auto* icon : of_type(pe::kRtIcon)) icons_by_id[icon->name.id] = icon;
  for (std::size_t i = 0; i < group.entries.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    const auto& entry = group.entries[i];
    // The same image of the same size is in the application's icon file.
    const auto match = std::find_if(ico.entries.begin(), ico.entries.end(), [&](const icons::IcoEntry& e) {
      return e.width == entry.width && e.height == entry.height;
    });
    ASSERT_NE(match, ico.entries.end());
    // Has to come before the lookup: operator[] would insert a null pointer for an unknown id, and
    // the next line would dereference it.
    ASSERT_EQ(icons_by_id.count(entry.icon_id), 1u);
    const auto& data = icons_by_id[entry.icon_id]->data;
    // Compares length and content, so the image must be carried over byte for byte, not
    // re-encoded.
    EXPECT_TRUE(std::equal(data.begin(), data.end(), match->image.begin(), match->image.end()));
  }
}

}  // namespace
