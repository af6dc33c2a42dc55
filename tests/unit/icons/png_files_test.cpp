// The committed icon files: PNG images of the sizes the packaging names, 8-bit RGBA, not interlaced,
// with only the header, image data and end chunks; and the icon file's directory of six such images.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "png_file.hpp"

namespace {

const std::filesystem::path kIcons = TALVENOR_ICONS_DIR;

// Checks one PNG image; `where` names it in failure messages.
void expect_plain_rgba_png(std::span<const std::uint8_t> bytes, std::uint32_t size, const std::string& where) {
  // Both image sources go through this helper, so the trace is what tells a failing PNG file from
  // a failing image inside the icon file.
  SCOPED_TRACE(where);
  // Declared outside the assertion because ASSERT_NO_THROW runs its statement in a scope of its
  // own.
  icons::PngStructure png;
  ASSERT_NO_THROW(png = icons::read_png_structure(bytes));
  // Three is the smallest valid count: IHDR, one IDAT, IEND. Stopping here on fewer also keeps
  // front() and back() below from reading an empty vector.
  ASSERT_GE(png.chunks.size(), 3u);
  EXPECT_EQ(png.chunks.front().type, "IHDR");
  EXPECT_EQ(png.chunks.back().type, "IEND");
  // Skips the first and the last chunk, checked above. With three chunks just index 1 is visited.
  for (std::size_t i = 1; i + 1 < png.chunks.size(); ++i) {
    EXPECT_EQ(png.chunks[i].type, "IDAT") << "chunk " << i;
  }
  for (const auto& chunk : png.chunks) {
    EXPECT_TRUE(chunk.crc_ok) << chunk.type << " checksum";
  }
  EXPECT_TRUE(png.chunks.back().data.empty());
  EXPECT_EQ(png.trailing_bytes, 0u);
  EXPECT_EQ(png.header.width, size);
  EXPECT_EQ(png.header.height, size);
  EXPECT_EQ(png.header.bit_depth, 8);
  EXPECT_EQ(png.header.colour_type, icons::kColourTypeRgba);
  EXPECT_EQ(png.header.compression, 0);
  EXPECT_EQ(png.header.filter, 0);
  EXPECT_EQ(png.header.interlace, 0);
}

struct PngCase {
  const char* file;
  std::uint32_t size;
};

class PackagedPng : public testing::TestWithParam<PngCase> {};

TEST_P(PackagedPng, IsPlainRgbaOfItsSize) {
  const auto bytes = icons::read_file(kIcons / GetParam().file);
  expect_plain_rgba_png(bytes, GetParam().size, GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Icons, PackagedPng,
                         testing::Values(PngCase{"32x32.png", 32}, PngCase{"128x128.png", 128},
                                         PngCase{"128x128@2x.png", 256}));

TEST(IconFile, DirectoryListsSixPngImagesSmallestFirst) {
  const std::vector<std::uint32_t> sizes = {16, 24, 32, 48, 64, 256};
  const auto bytes = icons::read_file(kIcons / "icon.ico");
  icons::IcoFile ico;
  ASSERT_NO_THROW(ico = icons::read_ico(bytes));
  EXPECT_EQ(ico.reserved, 0);
  EXPECT_EQ(ico.type, 1) << "type 1 is an icon, 2 a cursor";
  ASSERT_EQ(ico.entries.size(), sizes.size());

  // The images start after the 6-byte directory header and six 16-byte entries: 6 + 16 * 6 = 102.
  std::uint32_t expected_offset = 6 + 16 * static_cast<std::uint32_t>(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const auto& e = ico.entries[i];
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    // The directory has one byte per dimension, so 256 does not fit and is stored as 0.
    const std::uint8_t written = sizes[i] == 256 ? 0 : static_cast<std::uint8_t>(sizes[i]);
    EXPECT_EQ(e.width, written);
    EXPECT_EQ(e.height, written);
    EXPECT_EQ(e.colour_count, 0);
    EXPECT_EQ(e.reserved, 0);
    EXPECT_EQ(e.planes, 1);
    EXPECT_EQ(e.bit_count, 32);
    EXPECT_EQ(e.offset, expected_offset) << "images follow the directory back to back";
    expected_offset = e.offset + e.size;
    // A fatal assertion in the helper returns from the helper alone, so the remaining entries are
    // still checked.
    expect_plain_rgba_png(e.image, sizes[i], "icon.ico image " + std::to_string(i + 1));
  }
  // After the last entry this is the end of its image. Equality with the file size rules out bytes
  // left over behind it.
  EXPECT_EQ(expected_offset, bytes.size());
}

TEST(IconFile, CarriesTheSameImagesAsThePngFiles) {
  // The entries hold spans, not copies, so the file's bytes must stay in a named variable for as
  // long as the images are compared.
  const auto bytes = icons::read_file(kIcons / "icon.ico");
  const auto ico = icons::read_ico(bytes);
  ASSERT_EQ(ico.entries.size(), 6u);
  auto same = [](std::span<const std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    // The form with both end iterators also compares lengths, so an image that is a mere prefix of
    // the other does not pass.
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  };
  EXPECT_TRUE(same(ico.entries[2].image, icons::read_file(kIcons / "32x32.png")));
  EXPECT_TRUE(same(ico.entries[5].image, icons::read_file(kIcons / "128x128@2x.png")));
}

TEST(PngStructure, RejectsDamage) {
  auto bytes = icons::read_file(kIcons / "32x32.png");
  auto damaged = bytes;
  // IHDR's data starts at 16, after the 8-byte signature, 4-byte length and 4-byte type. Byte 20
  // is thus the first byte of the height, and the damage shows in crc_ok, not as an exception.
  damaged[20] ^= 0x01;  // inside IHDR's data
  EXPECT_FALSE(icons::read_png_structure(damaged).chunks.front().crc_ok);
  // Signature and IHDR take 8 + 25 = 33 bytes. The 7 left cannot hold even the length and type of
  // the next chunk.
  std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + 40);
  EXPECT_THROW(icons::read_png_structure(cut), std::runtime_error);
  bytes[1] = 'Q';
  EXPECT_THROW(icons::read_png_structure(bytes), std::runtime_error);
}

}  // namespace
