// The Windows executable's image facts: machine, subsystem and versions, characteristics, loader
// options, stack, exports, checksum, debug record and the import that needs Common Controls 6.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "built_executable.hpp"

namespace {

class ImageHeaders : public testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use image_
  // without checking it for null.
  void SetUp() override {
    std::string why;
    image_ = pe::built_executable(why);
    if (image_ == nullptr) GTEST_FAIL() << why;
  }
  // Not owned: the image lives in a static inside built_executable and is shared by all tests of
  // the program.
  const pe::PeImage* image_ = nullptr;
};

constexpr std::uint16_t kFileExecutableImage = 0x0002;
constexpr std::uint16_t kFileLargeAddressAware = 0x0020;

constexpr std::uint16_t kDllHighEntropyVa = 0x0020;
constexpr std::uint16_t kDllDynamicBase = 0x0040;
constexpr std::uint16_t kDllNxCompat = 0x0100;
constexpr std::uint16_t kDllTerminalServerAware = 0x8000;

TEST_F(ImageHeaders, IsPe32PlusForAmd64) {
  EXPECT_EQ(image_->coff().machine, pe::kMachineAmd64);
  EXPECT_EQ(image_->optional().magic, pe::kMagicPe32Plus);
}

TEST_F(ImageHeaders, IsALargeAddressAwareExecutableAndNothingElse) {
  // 0x0022 exactly: no "stripped" flag of any kind (GNU ld and strip set three; the build clears them).
  EXPECT_EQ(image_->coff().characteristics, kFileExecutableImage | kFileLargeAddressAware)
      << std::hex << "characteristics 0x" << image_->coff().characteristics;
}

TEST_F(ImageHeaders, GuiSubsystemWithVersionsSixZero) {
  const auto& opt = image_->optional();
  EXPECT_EQ(opt.subsystem, pe::kSubsystemWindowsGui);
  EXPECT_EQ(opt.major_subsystem_version, 6);
  EXPECT_EQ(opt.minor_subsystem_version, 0);
  EXPECT_EQ(opt.major_os_version, 6);
  EXPECT_EQ(opt.minor_os_version, 0);
}

TEST_F(ImageHeaders, LoaderOptionsAreExactlyAslrDepAndTerminalServerAware) {
  // The four flags add up to 0x8160. Comparing the whole field, not single bits, makes an
  // additional flag fail as well as a missing one.
  EXPECT_EQ(image_->optional().dll_characteristics,
            kDllHighEntropyVa | kDllDynamicBase | kDllNxCompat | kDllTerminalServerAware)
      << std::hex << "0x" << image_->optional().dll_characteristics;
}

TEST_F(ImageHeaders, MainThreadStackReservesOneMebibyteAndCommitsFourKibibytes) {
  EXPECT_EQ(image_->optional().stack_reserve, 1024u * 1024u);
  EXPECT_EQ(image_->optional().stack_commit, 4096u);
}

TEST_F(ImageHeaders, ExportsNothing) {
  // An image without exports has an empty directory entry, address and size both zero. The section
  // names are checked too, because an .edata section could remain although the directory entry is
  // empty.
  const auto exports = image_->directory(pe::Directory::kExport);
  EXPECT_EQ(exports.rva, 0u);
  EXPECT_EQ(exports.size, 0u);
  for (const auto& section : image_->sections()) {
    EXPECT_NE(section.name, ".edata");
  }
}

TEST_F(ImageHeaders, IsUnsignedWithChecksumZero) {
  EXPECT_EQ(image_->optional().checksum, 0u);
  // The security directory is where an Authenticode signature is recorded, so size zero means none
  // is attached.
  EXPECT_EQ(image_->directory(pe::Directory::kSecurity).size, 0u);
}

TEST_F(ImageHeaders, DebugRecordNamesTheProgramDatabase) {
  const auto entries = image_->debug_entries();
  // Other kinds of debug entry may be present; just the CodeView records are counted. Exactly one
  // is required, so the path check in the loop below runs once.
  const auto codeview = std::count_if(entries.begin(), entries.end(),
                                      [](const pe::DebugEntry& e) { return e.type == pe::kDebugTypeCodeView; });
  ASSERT_EQ(codeview, 1) << "one CodeView record among " << entries.size() << " debug entries";
  for (const auto& entry : entries) {
    if (entry.type != pe::kDebugTypeCodeView) continue;
    const auto path = pe::codeview_pdb_path(entry.data);
    // The path is an optional, so this must stop the test before it is dereferenced.
    ASSERT_TRUE(path.has_value()) << "the CodeView record is no RSDS record";
    // The whole string is compared: a directory in front of the file name, such as one from the
    // build machine, fails here.
    EXPECT_EQ(*path, "talvenor_desktop.pdb");
  }
}

TEST_F(ImageHeaders, ImportsTaskDialogIndirectFromComctl32) {
  // Windows ignores case in DLL names, so COMCTL32.dll must match as well. The lambda takes
  // unsigned char because std::tolower is undefined for negative values other than EOF, which a
  // plain char can hold.
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  };
  const auto dlls = image_->imports();
  const auto comctl = std::find_if(dlls.begin(), dlls.end(),
                                   [&](const pe::ImportedDll& d) { return lower(d.name) == "comctl32.dll"; });
  // Must be fatal, since the next check dereferences the iterator.
  ASSERT_NE(comctl, dlls.end()) << "no import from comctl32.dll";
  // Function names, unlike DLL names, are case-sensitive and are compared as they stand.
  EXPECT_NE(std::find(comctl->functions.begin(), comctl->functions.end(), "TaskDialogIndirect"),
            comctl->functions.end());
}

}  // namespace
