// The VS_VERSIONINFO structure of an RT_VERSION resource: the fixed part, the string tables and the
// translation list, read node by node as the Win32 documentation lays them out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace pe {

struct FixedFileInfo {
  std::uint32_t signature = 0;
  std::uint32_t file_version_ms = 0, file_version_ls = 0;
  std::uint32_t product_version_ms = 0, product_version_ls = 0;
  std::uint32_t flags_mask = 0, flags = 0;
  std::uint32_t os = 0, type = 0, subtype = 0;
  std::uint32_t date_ms = 0, date_ls = 0;
};

struct StringTable {
  std::string key;  // language and code page as eight hex digits, e.g. "000004b0"
  std::vector<std::pair<std::string, std::string>> strings;  // in stored order
};

struct Translation {
  std::uint16_t language = 0;
  std::uint16_t code_page = 0;
  bool operator==(const Translation&) const = default;
};

struct VersionInfo {
  std::string key;  // "VS_VERSION_INFO"
  FixedFileInfo fixed;
  std::vector<std::string> blocks;  // the children's keys, in order
  std::vector<StringTable> string_tables;
  std::vector<Translation> translations;
};

// Throws std::runtime_error (or std::out_of_range) when the data is no well-formed version block.
VersionInfo read_version_info(std::span<const std::uint8_t> data);

inline constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

}  // namespace pe
