// Reading prefix codes (RFC 7932 sections 3.2 to 3.5) and building their lookup tables.
#include "prefix_code.hpp"

#include <algorithm>
#include <array>
#include <bit>

namespace brotli::detail {
namespace {

// Section 3.5: the order in which the code length code lengths are stored.
constexpr std::array<std::uint8_t, 18> code_length_order{1, 2, 3, 4, 0, 5, 17, 6, 16, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Section 3.5: the fixed code of the code length code lengths, indexed by the next four bits.
constexpr std::array<std::uint8_t, 16> code_length_code_bits{2, 2, 2, 3, 2, 2, 2, 4, 2, 2, 2, 3, 2, 2, 2, 4};
constexpr std::array<std::uint8_t, 16> code_length_code_value{0, 4, 3, 2, 0, 4, 3, 1, 0, 4, 3, 2, 0, 4, 3, 5};

// Code length symbols 16 and 17 repeat the previous non-zero length and zero, respectively.
constexpr unsigned repeat_previous = 16;
constexpr unsigned initial_previous_length = 8;
constexpr unsigned max_code_length_code_length = 5;

// The largest alphabet: insert-and-copy length codes (section 5).
constexpr unsigned max_alphabet_size = 704;

constexpr std::array<std::uint8_t, 256> make_bit_reversal() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned r = 0;
    for (unsigned b = 0; b < 8; ++b) r |= ((i >> b) & 1u) << (7 - b);
    table[i] = static_cast<std::uint8_t>(r);
  }
  return table;
}
constexpr auto bit_reversal = make_bit_reversal();

// Codes are defined most significant bit first but read least significant bit first.
unsigned reverse_bits(unsigned code, unsigned length) {
  const unsigned r16 = (static_cast<unsigned>(bit_reversal[code & 0xFF]) << 8) | bit_reversal[(code >> 8) & 0xFF];
  return r16 >> (16 - length);
}

std::size_t single_symbol_table(unsigned symbol, CodeArena& arena) {
  const std::size_t start = arena.size();
  arena.resize(start + (std::size_t{1} << root_bits), CodeEntry{0, symbol});
  return start;
}

// Fills `table` (2^table_bits entries) for the canonical code with these lengths, all at most
// table_bits long.
void fill_short_codes(const std::uint8_t* lengths, unsigned alphabet_size, unsigned table_bits, CodeEntry* table) {
  std::array<std::uint16_t, max_code_length + 2> count{};
  for (unsigned s = 0; s < alphabet_size; ++s) ++count[lengths[s]];
  count[0] = 0;
  std::array<unsigned, max_code_length + 2> next_code{};
  for (unsigned len = 1, code = 0; len <= table_bits; ++len) {
    code = (code + count[len - 1]) << 1;
    next_code[len] = code;
  }
  for (unsigned s = 0; s < alphabet_size; ++s) {
    const unsigned len = lengths[s];
    if (len == 0) continue;
    const CodeEntry entry{len, s};
    for (unsigned at = reverse_bits(next_code[len]++, len); at < (1u << table_bits); at += 1u << len) table[at] = entry;
  }
}

// Builds the table of the canonical code (section 3.2) with these lengths. The lengths describe a
// complete code with at least two symbols.
std::size_t build_table(const std::uint8_t* lengths, unsigned alphabet_size, CodeArena& arena) {
  std::array<std::uint16_t, max_code_length + 1> count{};
  for (unsigned s = 0; s < alphabet_size; ++s) ++count[lengths[s]];
  count[0] = 0;

  // Symbols sorted by code length, then by value: the order in which canonical codes are assigned.
  std::array<std::uint16_t, max_code_length + 2> first{};
  for (unsigned len = 1; len <= max_code_length; ++len) first[len + 1] = first[len] + count[len];
  std::array<std::uint16_t, max_alphabet_size> sorted;
  {
    auto next = first;
    for (unsigned s = 0; s < alphabet_size; ++s) {
      if (lengths[s] != 0) sorted[next[lengths[s]]++] = static_cast<std::uint16_t>(s);
    }
  }

  const std::size_t start = arena.size();
  const unsigned root_size = 1u << root_bits;
  arena.resize(start + root_size);

  // Codes that fit the root table: fill as many entries as the longest of them needs, then repeat
  // that block to the table's size.
  unsigned longest = max_code_length;
  while (count[longest] == 0) --longest;
  const unsigned filled_bits = longest < root_bits ? longest : root_bits;
  unsigned code = 0;  // the canonical code of the current symbol, most significant bit first
  unsigned index = 0;
  unsigned len = 1;
  for (; len <= root_bits; ++len, code <<= 1) {
    for (unsigned n = 0; n < count[len]; ++n, ++code) {
      const CodeEntry entry{len, sorted[index++]};
      for (unsigned at = reverse_bits(code, len); at < (1u << filled_bits); at += 1u << len) arena[start + at] = entry;
    }
  }
  for (unsigned size = 1u << filled_bits; size < root_size; size *= 2) {
    std::copy_n(arena.begin() + static_cast<std::ptrdiff_t>(start), size, arena.begin() + static_cast<std::ptrdiff_t>(start + size));
  }

  // Longer codes share a root entry with every code of the same first root_bits bits; those codes are
  // consecutive, and their second-level table is as large as the longest of them needs.
  std::array<std::uint16_t, max_code_length + 1> left = count;
  unsigned current_root = root_size;  // none yet
  std::size_t sub_start = 0;
  unsigned sub_bits = 0;
  for (; len <= max_code_length; ++len, code <<= 1) {
    for (; left[len] > 0; --left[len], ++code) {
      const unsigned reversed = reverse_bits(code, len);
      const unsigned root = reversed & (root_size - 1);
      if (root != current_root) {
        sub_bits = len - root_bits;
        int room = 1 << sub_bits;
        while (root_bits + sub_bits < max_code_length) {
          room -= left[root_bits + sub_bits];
          if (room <= 0) break;
          ++sub_bits;
          room <<= 1;
        }
        sub_start = arena.size();
        arena.resize(sub_start + (std::size_t{1} << sub_bits));
        arena[start + root] = CodeEntry{root_bits + sub_bits, static_cast<unsigned>(sub_start - start)};
        current_root = root;
      }
      const CodeEntry entry{len - root_bits, sorted[index++]};
      for (unsigned at = reversed >> root_bits; at < (1u << sub_bits); at += 1u << (len - root_bits)) {
        arena[sub_start + at] = entry;
      }
    }
  }
  return start;
}

// Section 3.4.
std::size_t read_simple_code(BitReader& in, unsigned alphabet_size, CodeArena& arena) {
  const unsigned symbol_count = in.read(2) + 1;
  const unsigned alphabet_bits = static_cast<unsigned>(std::bit_width(alphabet_size - 1));
  std::array<unsigned, 4> symbols{};
  for (unsigned i = 0; i < symbol_count; ++i) {
    symbols[i] = in.read(alphabet_bits);
    if (symbols[i] >= alphabet_size) fail(Failure::simple_code_symbol);
    for (unsigned j = 0; j < i; ++j) {
      if (symbols[j] == symbols[i]) fail(Failure::simple_code_symbol);
    }
  }
  if (symbol_count == 1) return single_symbol_table(symbols[0], arena);

  // The code lengths by the position in which the symbols were listed.
  std::array<std::uint8_t, 4> by_position{};
  switch (symbol_count) {
    case 2: by_position = {1, 1}; break;
    case 3: by_position = {1, 2, 2}; break;
    default: by_position = in.read(1) == 0 ? std::array<std::uint8_t, 4>{2, 2, 2, 2} : std::array<std::uint8_t, 4>{1, 2, 3, 3};
  }
  std::array<std::uint8_t, max_alphabet_size> lengths{};
  for (unsigned i = 0; i < symbol_count; ++i) lengths[symbols[i]] = by_position[i];
  return build_table(lengths.data(), alphabet_size, arena);
}

// Section 3.5.
std::size_t read_complex_code(BitReader& in, unsigned alphabet_size, unsigned skipped, CodeArena& arena) {
  // The code length code.
  std::array<std::uint8_t, 18> code_length_lengths{};
  int space = 32;
  unsigned nonzero = 0;
  unsigned only_symbol = 0;
  for (unsigned i = skipped; i < code_length_order.size(); ++i) {
    in.ensure(4);
    const unsigned next = in.peek(4);
    in.drop(code_length_code_bits[next]);
    const unsigned length = code_length_code_value[next];
    code_length_lengths[code_length_order[i]] = static_cast<std::uint8_t>(length);
    if (length != 0) {
      space -= 32 >> length;
      ++nonzero;
      only_symbol = code_length_order[i];
      if (space <= 0) break;
    }
  }
  if (nonzero != 1 && space != 0) fail(Failure::code_length_space);

  // Its codes are at most five bits long: one table indexed by the next five bits.
  std::array<CodeEntry, 32> length_code;
  if (nonzero == 1) {
    length_code.fill(CodeEntry{0, only_symbol});
  } else {
    fill_short_codes(code_length_lengths.data(), 18, 5, length_code.data());
  }

  // The symbol code lengths, with runs (section 3.5, codes 16 and 17).
  std::array<std::uint8_t, max_alphabet_size> lengths{};
  unsigned symbol = 0;
  unsigned previous_length = initial_previous_length;
  unsigned repeat = 0;
  unsigned repeat_length = 0;
  int code_space = 32768;
  while (symbol < alphabet_size && code_space > 0) {
    in.ensure(max_code_length_code_length + 3);
    const CodeEntry entry = length_code[in.peek(max_code_length_code_length)];
    in.drop(entry.bits);
    const unsigned code = entry.value;
    if (code < repeat_previous) {
      repeat = 0;
      lengths[symbol++] = static_cast<std::uint8_t>(code);
      if (code != 0) {
        previous_length = code;
        code_space -= 32768 >> code;
      }
      continue;
    }
    const unsigned extra_bits = code == repeat_previous ? 2 : 3;
    const unsigned length = code == repeat_previous ? previous_length : 0;
    if (repeat_length != length) {
      repeat = 0;
      repeat_length = length;
    }
    // A run right after a run of the same kind extends it (section 3.5).
    const unsigned old_repeat = repeat;
    if (repeat > 0) repeat = (repeat - 2) << extra_bits;
    repeat += in.read(extra_bits) + 3;
    const unsigned added = repeat - old_repeat;
    if (added > alphabet_size - symbol) fail(Failure::repeat_overflow);
    std::fill_n(lengths.begin() + symbol, added, static_cast<std::uint8_t>(length));
    symbol += added;
    if (length != 0) code_space -= static_cast<int>(added) * (32768 >> length);
  }
  if (code_space != 0) fail(Failure::code_space);
  return build_table(lengths.data(), alphabet_size, arena);
}

}  // namespace

std::size_t read_prefix_code(BitReader& in, unsigned alphabet_size, CodeArena& arena) {
  const unsigned hskip = in.read(2);
  if (hskip == 1) return read_simple_code(in, alphabet_size, arena);
  return read_complex_code(in, alphabet_size, hskip, arena);
}

}  // namespace brotli::detail
