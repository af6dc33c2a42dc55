// The length codes of RFC 7932: block counts (section 6) and the insert-and-copy length codes
// (section 5), whose 704 symbols are expanded once into a table of ready-to-use values.
#pragma once

#include <array>
#include <cstdint>

namespace brotli::detail {

struct LengthCode {
  std::uint32_t base;
  std::uint8_t extra_bits;
};

// Section 6: block count codes 0..25.
inline constexpr std::array<LengthCode, 26> block_count_codes{{
    {1, 2},    {5, 2},    {9, 2},    {13, 2},   {17, 3},   {25, 3},    {33, 3},   {41, 3},    {49, 4},
    {65, 4},   {81, 4},   {97, 4},   {113, 5},  {145, 5},  {177, 5},   {209, 5},  {241, 6},   {305, 6},
    {369, 7},  {497, 8},  {753, 9},  {1265, 10}, {2289, 11}, {4337, 12}, {8433, 13}, {16625, 24},
}};

// Section 5: insert length codes 0..23 and copy length codes 0..23.
inline constexpr std::array<LengthCode, 24> insert_length_codes{{
    {0, 0},   {1, 0},   {2, 0},   {3, 0},   {4, 0},    {5, 0},    {6, 1},    {8, 1},
    {10, 2},  {14, 2},  {18, 3},  {26, 3},  {34, 4},   {50, 4},   {66, 5},   {98, 5},
    {130, 6}, {194, 7}, {322, 8}, {578, 9}, {1090, 10}, {2114, 12}, {6210, 14}, {22594, 24},
}};
inline constexpr std::array<LengthCode, 24> copy_length_codes{{
    {2, 0},   {3, 0},   {4, 0},   {5, 0},   {6, 0},    {7, 0},    {8, 0},    {9, 0},
    {10, 1},  {12, 1},  {14, 2},  {18, 2},  {22, 3},   {30, 3},   {38, 4},   {54, 4},
    {70, 5},  {102, 5}, {134, 6}, {198, 7}, {326, 8},  {582, 9},  {1094, 10}, {2118, 24},
}};

// Section 5: the 704 insert-and-copy symbols form 11 cells of 64; each cell names the first insert
// code and the first copy code of its 8 x 8 block, and whether the distance is implicitly code 0.
struct CommandCell {
  std::uint8_t insert_first;
  std::uint8_t copy_first;
  bool implicit_last_distance;
};
inline constexpr std::array<CommandCell, 11> command_cells{{
    {0, 0, true},   {0, 8, true},    {0, 0, false},  {0, 8, false},  {8, 0, false},   {8, 8, false},
    {0, 16, false}, {16, 0, false},  {8, 16, false}, {16, 8, false}, {16, 16, false},
}};

struct CommandCode {
  LengthCode insert;
  LengthCode copy;
  bool implicit_last_distance;
  std::uint8_t distance_context;  // section 7.2: from the copy length, 0..3
};

constexpr std::array<CommandCode, 704> make_command_codes() {
  std::array<CommandCode, 704> table{};
  for (unsigned symbol = 0; symbol < 704; ++symbol) {
    const CommandCell cell = command_cells[symbol >> 6];
    const unsigned copy_code = cell.copy_first + (symbol & 7);
    table[symbol].insert = insert_length_codes[cell.insert_first + ((symbol >> 3) & 7)];
    table[symbol].copy = copy_length_codes[copy_code];
    table[symbol].implicit_last_distance = cell.implicit_last_distance;
    // Copy codes 0..2 are the exact lengths 2..4; every other code means a length above 4.
    table[symbol].distance_context = static_cast<std::uint8_t>(copy_code < 3 ? copy_code : 3);
  }
  return table;
}
inline constexpr auto command_codes = make_command_codes();

}  // namespace brotli::detail
