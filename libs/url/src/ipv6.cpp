// The IPv6 parser and serializer of the URL Standard.
#include <utility>

#include "ascii.hpp"
#include "ip_address.hpp"

namespace url::detail {

// Pieces are stored from the left as they are read, and compress remembers the index just after
// the "::"; only at the end are the pieces behind it moved to the right end of the zero-filled
// address.
std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  const auto c = [&]() -> char { return pointer < input.size() ? input[pointer] : '\0'; };
  const auto at_eof = [&] { return pointer >= input.size(); };

  if (c() == ':') {
    if (input.substr(pointer + 1, 1) != ":") return std::nullopt;
    pointer += 2;
    ++piece_index;
    compress = piece_index;
  }
  while (!at_eof()) {
    // Eight pieces are already stored, so any further input fails here, before a write past the
    // array.
    if (piece_index == 8) return std::nullopt;
    if (c() == ':') {
      if (compress) return std::nullopt;
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    std::uint32_t value = 0;
    std::size_t length = 0;
    while (length < 4 && !at_eof() && is_ascii_hex_digit(c())) {
      value = value * 0x10 + static_cast<std::uint32_t>(hex_value(c()));
      ++pointer;
      ++length;
    }
    if (!at_eof() && c() == '.') {
      if (length == 0) return std::nullopt;
      // The digits were read as hexadecimal, so step back and read them again as decimal.
      pointer -= length;
      // The embedded IPv4 address fills two pieces, so it can start at index 6 at the latest.
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (!at_eof()) {
        std::optional<std::uint32_t> ipv4_piece;
        if (numbers_seen > 0) {
          if (c() == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return std::nullopt;
          }
        }
        if (at_eof() || !is_ascii_digit(c())) return std::nullopt;
        while (!at_eof() && is_ascii_digit(c())) {
          const auto number = static_cast<std::uint32_t>(c() - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            // A second digit after a leading zero is refused: "0" passes, "01" does not.
            return std::nullopt;
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return std::nullopt;
          ++pointer;
        }
        // Two numbers share one piece: 192 then 168 gives 0xC0 * 0x100 + 0xA8 = 0xC0A8.
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      // Leaves the loop before the store below, which would write the stale hexadecimal value.
      break;
    } else if (!at_eof() && c() == ':') {
      ++pointer;
      // A single trailing ':' fails, as in "1:", while in "1::" the second ':' is left for the top
      // of the loop.
      if (at_eof()) return std::nullopt;
    } else if (!at_eof()) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress) {
    // For "1::2:3" compress is 2 and piece_index 4, so two swaps move 3 to index 7 and 2 to index
    // 6, leaving zeros between.
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

void serialize_ipv6(const Ipv6Address& address, std::string& out) {
  // The first longest run of at least two zero pieces is compressed to "::".
  std::size_t compress = 8, best = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t run = 0;
    while (i + run < 8 && address[i + run] == 0) ++run;
    if (run > best) {
      best = run;
      compress = i;
    }
    i += run ? run : 1;
  }
  static constexpr char hex[] = "0123456789abcdef";
  bool ignore0 = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (i == compress) {
      // After an earlier piece its own ':' is already written, so one more completes the "::".
      out.append(i == 0 ? "::" : ":");
      ignore0 = true;
      continue;
    }
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (address[i] >> shift) & 0xF;
      // The last digit is written even when zero, so a zero piece outside the run gives "0".
      if (leading && digit == 0 && shift > 0) continue;
      leading = false;
      out.push_back(hex[digit]);
    }
    if (i != 7) out.push_back(':');
  }
}

}  // namespace url::detail
