// Prefix codes (RFC 7932 section 3): reading the simple and the complex representation, and decoding
// symbols through a two-level lookup table indexed by the next bits of the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bit_reader.hpp"

namespace brotli::detail {

// One table entry. In the root table (indexed by root_bits bits): a symbol and its code length, or,
// when `bits` exceeds root_bits, the offset of a second-level table with bits - root_bits index bits.
struct CodeEntry {
  // Left uninitialised: tables are filled completely right after they are allocated.
  CodeEntry() {}
  constexpr CodeEntry(unsigned bits_, unsigned value_)
      : bits(static_cast<std::uint8_t>(bits_)), value(static_cast<std::uint16_t>(value_)) {}
  std::uint8_t bits;
  std::uint16_t value;
};

inline constexpr unsigned root_bits = 8;
inline constexpr unsigned max_code_length = 15;

// The tables of every prefix code of a meta-block live in one arena; a code is its table's offset.
using CodeArena = std::vector<CodeEntry>;

// Reads one prefix code over `alphabet_size` symbols and appends its table; returns the offset.
std::size_t read_prefix_code(BitReader& in, unsigned alphabet_size, CodeArena& arena);

// Decodes one symbol; needs max_code_length bits available in `in`.
inline unsigned decode_symbol(BitReader& in, const CodeEntry* table) {
  const std::uint64_t next = in.window();
  CodeEntry entry = table[next & ((1u << root_bits) - 1)];
  if (entry.bits > root_bits) {
    in.drop(root_bits);
    const unsigned sub_bits = entry.bits - root_bits;
    entry = table[entry.value + ((next >> root_bits) & ((1u << sub_bits) - 1))];
  }
  in.drop(entry.bits);
  return entry.value;
}

inline unsigned read_symbol(BitReader& in, const CodeEntry* table) {
  in.ensure(max_code_length);
  return decode_symbol(in, table);
}

}  // namespace brotli::detail
