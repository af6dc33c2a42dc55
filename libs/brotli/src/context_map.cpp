// Reading a context map: run-length coded zeros, a prefix code, and an optional inverse
// move-to-front transform (RFC 7932 section 7.3).
#include "context_map.hpp"

#include <algorithm>
#include <array>
#include <numeric>

#include "prefix_code.hpp"

namespace brotli::detail {
namespace {

// Fills a context map from the bit stream: read_context_map takes symbols from a prefix code read
// just before them, expands zero runs, and may finish with this transform. Here each value is an
// index into a list of byte values, and the entry found moves to the front.
void inverse_move_to_front(std::vector<std::uint8_t>& map) {
  std::array<std::uint8_t, 256> order;
  std::iota(order.begin(), order.end(), std::uint8_t{0});
  for (std::uint8_t& value : map) {
    const std::uint8_t index = value;
    value = order[index];
    std::copy_backward(order.begin(), order.begin() + index, order.begin() + index + 1);
    order[0] = value;
  }
}

}  // namespace

unsigned read_count_1_to_256(BitReader& in) {
  if (in.read(1) == 0) return 1;
  const unsigned bits = in.read(3);
  if (bits == 0) return 2;
  // With bits 3 and an extra value of 5 this gives 8 + 1 + 5 = 14; bits 7 with 127 reaches the
  // maximum, 256.
  return (1u << bits) + 1 + in.read(bits);
}

void read_context_map(BitReader& in, unsigned tree_count, std::vector<std::uint8_t>& map) {
  // Clearing first lets a zero run just advance i, and leaves a one-tree map complete.
  std::fill(map.begin(), map.end(), std::uint8_t{0});
  if (tree_count < 2) return;

  const unsigned rle_max = in.read(1) != 0 ? in.read(4) + 1 : 0;
  CodeArena code;
  read_prefix_code(in, tree_count + rle_max, code);
  for (std::size_t i = 0; i < map.size();) {
    const unsigned symbol = read_symbol(in, code.data());
    if (symbol == 0) {
      map[i++] = 0;
    } else if (symbol <= rle_max) {
      const std::size_t run = (std::size_t{1} << symbol) + in.read(symbol);
      if (run > map.size() - i) fail(Failure::context_map_run);
      i += run;  // already zero
    } else {
      map[i++] = static_cast<std::uint8_t>(symbol - rle_max);
    }
  }
  if (in.read(1) != 0) inverse_move_to_front(map);
}

}  // namespace brotli::detail
