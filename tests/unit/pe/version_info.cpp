/*
 * Reads a version resource by first turning its nested nodes into a generic tree and then picking
 * the known blocks out of it. The recursive node reader checks that values and children stay
 * inside their parent. read_version_info interprets the root value as the fixed part and the
 * children by their keys.
 */
#include "version_info.hpp"

#include <stdexcept>

#include "byte_reader.hpp"
#include "utf16.hpp"

namespace pe {
namespace {

// Every node: wLength, wValueLength, wType, a NUL-terminated UTF-16 key, padding to 4 bytes, the
// value (bytes for wType 0, UTF-16 characters for wType 1), padding, then child nodes up to wLength.
struct Node {
  std::string key;
  std::uint16_t type = 0;
  // Views the caller's data, so a node is usable only while that data lives.
  std::span<const std::uint8_t> value;
  std::vector<Node> children;
};

// Rounds up to a multiple of four: 38 becomes 40, and 40 stays.
constexpr std::size_t align4(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

// Reads the node at `at` with its descendants and reports through end where it stops, before any
// padding. Alignment is counted from the start of the data, not from the node.
Node read_node(const ByteReader& data, std::size_t at, std::size_t& end) {
  const std::uint16_t length = data.u16(at);
  const std::uint16_t value_length = data.u16(at + 2);
  Node node;
  node.type = data.u16(at + 4);
  // A length of at least 6 also makes every child end beyond its start, so the loop over children
  // advances.
  if (length < 6) throw std::runtime_error("version node shorter than its header");
  end = at + length;
  data.slice(at, length);  // the whole node must lie in the data

  std::size_t key_end = at + 6;
  while (data.u16(key_end) != 0) key_end += 2;
  node.key = utf16le_to_utf8(data.slice(at + 6, key_end - (at + 6)));

  // For a root keyed "VS_VERSION_INFO", the terminator is at 36, the value starts at align4(38) =
  // 40, and 52 bytes of value end at 92.
  const std::size_t value_at = align4(key_end + 2);
  const std::size_t value_size = node.type == 1 ? 2u * value_length : value_length;
  if (value_at + value_size > end) throw std::runtime_error("value of \"" + node.key + "\" overruns its node");
  node.value = data.slice(value_at, value_size);

  // Padding after the last child may carry the offset past end, which simply finishes the loop.
  for (std::size_t child = align4(value_at + value_size); child < end;) {
    std::size_t child_end = 0;
    node.children.push_back(read_node(data, child, child_end));
    if (child_end > end) throw std::runtime_error("child of \"" + node.key + "\" overruns it");
    child = align4(child_end);
  }
  return node;
}

FixedFileInfo read_fixed(std::span<const std::uint8_t> value) {
  constexpr std::size_t kFixedSize = 52;
  if (value.size() != kFixedSize) throw std::runtime_error("fixed part is not 52 bytes");
  const ByteReader r(value);
  // Offset 4, the structure's own version, is skipped; the order must match the fields of
  // FixedFileInfo.
  return {r.u32(0), r.u32(8), r.u32(12), r.u32(16), r.u32(20), r.u32(24),
          r.u32(28), r.u32(32), r.u32(36), r.u32(40), r.u32(44), r.u32(48)};
}

}  // namespace

VersionInfo read_version_info(std::span<const std::uint8_t> data) {
  const ByteReader reader(data);
  std::size_t end = 0;
  const Node root = read_node(reader, 0, end);
  VersionInfo info;
  info.key = root.key;
  info.fixed = read_fixed(root.value);
  for (const auto& block : root.children) {
    // Unrecognised blocks are still listed by key, though their content is not interpreted.
    info.blocks.push_back(block.key);
    if (block.key == "StringFileInfo") {
      for (const auto& table : block.children) {
        StringTable out{table.key, {}};
        for (const auto& entry : table.children) {
          out.strings.emplace_back(entry.key, utf16le_to_utf8(entry.value));
        }
        info.string_tables.push_back(std::move(out));
      }
    } else if (block.key == "VarFileInfo") {
      for (const auto& var : block.children) {
        if (var.key != "Translation") continue;
        const ByteReader pairs(var.value);
        // Each translation takes four bytes, language first; a shorter remainder is ignored.
        for (std::size_t i = 0; i + 4 <= var.value.size(); i += 4) {
          info.translations.push_back({pairs.u16(i), pairs.u16(i + 2)});
        }
      }
    }
  }
  return info;
}

}  // namespace pe
