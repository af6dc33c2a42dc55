// The resource tree of a PE image (type, name, language), flattened into its leaves, and the
// icon-group directory format stored in RT_GROUP_ICON resources.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pe_image.hpp"

namespace pe {

// A level's key: either a number or a name (Unicode string in the tree).
struct ResourceKey {
  bool is_name = false;
  std::uint32_t id = 0;
  std::string name;
  bool operator==(const ResourceKey&) const = default;
};

struct Resource {
  ResourceKey type;
  ResourceKey name;
  ResourceKey language;
  std::span<const std::uint8_t> data;
};

// Every leaf of the tree, in directory order (named entries first, then identifiers ascending).
std::vector<Resource> read_resources(const PeImage& image);

inline constexpr std::uint32_t kRtIcon = 3;
inline constexpr std::uint32_t kRtGroupIcon = 14;
inline constexpr std::uint32_t kRtVersion = 16;
inline constexpr std::uint32_t kRtManifest = 24;

struct GroupIconEntry {
  std::uint8_t width = 0;   // 0 stands for 256
  std::uint8_t height = 0;  // 0 stands for 256
  std::uint8_t colour_count = 0;
  std::uint8_t reserved = 0;
  std::uint16_t planes = 0;
  std::uint16_t bit_count = 0;
  std::uint32_t bytes_in_resource = 0;
  std::uint16_t icon_id = 0;
};

struct GroupIconDirectory {
  std::uint16_t reserved = 0;
  std::uint16_t type = 0;
  std::vector<GroupIconEntry> entries;
};

GroupIconDirectory read_group_icon(std::span<const std::uint8_t> data);

}  // namespace pe
