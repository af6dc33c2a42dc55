// Context maps (RFC 7932 section 7.3): which prefix code each (block type, context ID) pair uses.
#pragma once

#include <cstdint>
#include <vector>

#include "bit_reader.hpp"

namespace brotli::detail {

// Section 9.2: the variable-length count 1..256 of block types and of prefix code trees.
unsigned read_count_1_to_256(BitReader& in);

// Reads a map of map.size() entries over `tree_count` trees into `map`.
void read_context_map(BitReader& in, unsigned tree_count, std::vector<std::uint8_t>& map);

}  // namespace brotli::detail
