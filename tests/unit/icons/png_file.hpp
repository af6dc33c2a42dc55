// Reading the structure of PNG and ICO files for the tests: chunk lists with their checksums, the
// PNG header, and the ICO directory. Pixel data is not decoded here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace icons {

std::vector<std::uint8_t> read_file(const std::filesystem::path& path);

struct PngChunk {
  std::string type;
  std::span<const std::uint8_t> data;
  bool crc_ok = false;
};

struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bit_depth = 0;
  std::uint8_t colour_type = 0;
  std::uint8_t compression = 0;
  std::uint8_t filter = 0;
  std::uint8_t interlace = 0;
};

struct PngStructure {
  std::vector<PngChunk> chunks;
  PngHeader header;
  std::size_t trailing_bytes = 0;  // bytes after IEND
};

// Throws std::runtime_error when `bytes` do not start with the PNG signature or a chunk is cut off.
PngStructure read_png_structure(std::span<const std::uint8_t> bytes);

inline constexpr std::uint8_t kColourTypeRgba = 6;

struct IcoEntry {
  std::uint8_t width = 0;   // 0 stands for 256
  std::uint8_t height = 0;  // 0 stands for 256
  std::uint8_t colour_count = 0;
  std::uint8_t reserved = 0;
  std::uint16_t planes = 0;
  std::uint16_t bit_count = 0;
  std::uint32_t size = 0;
  std::uint32_t offset = 0;
  std::span<const std::uint8_t> image;
};

struct IcoFile {
  std::uint16_t reserved = 0;
  std::uint16_t type = 0;
  std::vector<IcoEntry> entries;
};

// Throws std::runtime_error when the directory or an image lies outside `bytes`.
IcoFile read_ico(std::span<const std::uint8_t> bytes);

}  // namespace icons
