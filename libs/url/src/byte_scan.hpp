// Finding the next byte of a class in a 256-entry class table, eight bytes a step: the loops over
// hosts, paths, queries and fragments spend most of their time skipping bytes that need nothing.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace url::detail {

// The index of the first byte from `i` on whose entry in `table` has a bit of `mask`, or s.size().
// Each step gathers the classes of eight bytes into one word, so the only branch that depends on
// the text is the one that finds a hit, and the hit's place comes from counting zero bits.
inline std::size_t find_class(std::string_view s, std::size_t i, const std::array<std::uint8_t, 256>& table,
                              std::uint8_t mask) noexcept {
  const auto hit = [&](std::size_t k) {
    return static_cast<std::uint64_t>(table[static_cast<unsigned char>(s[k])] & mask);
  };
  const auto first_hit = [](std::uint64_t hits) { return static_cast<std::size_t>(std::countr_zero(hits)) / 8; };
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t hits = 0;
    for (std::size_t k = 0; k < 8; ++k) hits |= hit(i + k) << (8 * k);
    if (hits != 0) return i + first_hit(hits);
  }
  std::uint64_t hits = 0;
  for (std::size_t k = 0; i + k < s.size(); ++k) hits |= hit(i + k) << (8 * k);
  return hits != 0 ? i + first_hit(hits) : s.size();
}

}  // namespace url::detail
