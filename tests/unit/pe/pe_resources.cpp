/*
 * Flattens a PE resource tree into a list of leaves and decodes icon-group data. read_resources
 * finds the resource directory and lets a recursive walker descend through type, name and
 * language, carrying the keys seen so far in one shared path. Offsets inside the tree count from
 * the start of the resource directory, while a leaf gives its data as an RVA, which goes through
 * the image's section lookup. The resulting data spans view the image, which must outlive them.
 */
#include "pe_resources.hpp"

#include <stdexcept>

#include "utf16.hpp"

namespace pe {
namespace {

// In an entry's key this bit marks a name instead of a number; in its target it marks a
// subdirectory instead of a leaf.
constexpr std::uint32_t kHighBit = 0x80000000;
constexpr std::uint32_t kDirectoryHeaderSize = 16;
constexpr std::uint32_t kDirectoryEntrySize = 8;
constexpr std::uint32_t kDataEntrySize = 16;
constexpr int kLevels = 3;  // type, name, language
constexpr int kMaxEntriesPerLevel = 4096;

class TreeWalker {
 public:
  TreeWalker(const PeImage& image, DataDirectory dir) : image_(image), tree_(image.at_rva(dir.rva, dir.size)) {}

  // Appends the leaves below one directory to out. The path must hold exactly one key per level
  // above, and each iteration pops the key it pushed.
  void walk(std::uint32_t offset, int level, std::vector<ResourceKey>& path, std::vector<Resource>& out) const {
    // The header counts named and numbered entries separately, but they lie in one contiguous
    // array.
    const std::uint32_t count = tree_.u16(offset + 12) + tree_.u16(offset + 14);
    if (count > kMaxEntriesPerLevel) throw std::runtime_error("implausible resource directory");
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t entry = offset + kDirectoryHeaderSize + i * kDirectoryEntrySize;
      const std::uint32_t key = tree_.u32(entry);
      const std::uint32_t target = tree_.u32(entry + 4);
      path.push_back(read_key(key));
      const bool is_directory = (target & kHighBit) != 0;
      // Levels 0 and 1 must lead to directories and level 2 to a leaf. This bounds the recursion
      // even if offsets form a cycle, and guarantees three keys in path when a leaf is stored.
      if (is_directory != (level + 1 < kLevels)) {
        throw std::runtime_error("resource tree is not three levels deep");
      }
      if (is_directory) {
        walk(target & ~kHighBit, level + 1, path, out);
      } else {
        const auto leaf = ByteReader(tree_.slice(target, kDataEntrySize));
        out.push_back({path[0], path[1], path[2], image_.at_rva(leaf.u32(0), leaf.u32(4))});
      }
      path.pop_back();
    }
  }

 private:
  ResourceKey read_key(std::uint32_t key) const {
    if ((key & kHighBit) == 0) return {false, key, {}};
    const std::uint32_t at = key & ~kHighBit;
    const std::uint16_t length = tree_.u16(at);
    // The length counts UTF-16 units, so 5 means ten bytes after the two-byte prefix.
    return {true, 0, utf16le_to_utf8(tree_.slice(at + 2, 2u * length))};
  }

  const PeImage& image_;
  ByteReader tree_;
};

}  // namespace

std::vector<Resource> read_resources(const PeImage& image) {
  std::vector<Resource> out;
  const auto dir = image.directory(Directory::kResource);
  if (dir.rva == 0) return out;
  std::vector<ResourceKey> path;
  TreeWalker(image, dir).walk(0, 0, path, out);
  return out;
}

GroupIconDirectory read_group_icon(std::span<const std::uint8_t> data) {
  // GRPICONDIR: reserved, type, count; then 14-byte GRPICONDIRENTRY records.
  constexpr std::size_t kHeaderSize = 6, kEntrySize = 14;
  const ByteReader reader(data);
  GroupIconDirectory group{reader.u16(0), reader.u16(2), {}};
  const std::uint16_t count = reader.u16(4);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kHeaderSize + i * kEntrySize;
    group.entries.push_back({reader.u8(at), reader.u8(at + 1), reader.u8(at + 2), reader.u8(at + 3),
                             reader.u16(at + 4), reader.u16(at + 6), reader.u32(at + 8), reader.u16(at + 12)});
  }
  // The data must match the count exactly: one entry needs 6 + 14 = 20 bytes, and trailing bytes
  // are refused too.
  if (kHeaderSize + count * kEntrySize != data.size()) {
    throw std::runtime_error("icon group is " + std::to_string(data.size()) + " bytes for " +
                             std::to_string(count) + " entries");
  }
  return group;
}

}  // namespace pe
