// Byte classes the parser's scanning loops test with one table lookup: the code points that end a
// host, a path segment or an authority, those a plain lowercase ASCII domain consists of, and the
// bytes the path percent-encodes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "percent_encode.hpp"

namespace url::detail {

enum CharClass : std::uint8_t {
  ends_segment = 1 << 0,     // '/', '?', '#': end a path segment and an authority
  backslash = 1 << 1,        // '\': ends them too in special URLs
  colon = 1 << 2,            // ':'
  bracket = 1 << 3,          // '[' and ']'
  plain_domain = 1 << 4,     // a-z, 0-9, '-', '.': a domain of only these needs no processing
  at_sign = 1 << 5,          // '@'
  path_encoded = 1 << 6,     // the path percent-encode set (so a segment's scan needs one lookup a byte)
  not_plain_domain = 1 << 7,  // every byte without plain_domain, to find where a plain domain ends
};

constexpr std::array<std::uint8_t, 256> build_char_classes() {
  std::array<std::uint8_t, 256> t{};
  const auto add = [&t](std::string_view chars, std::uint8_t bits) {
    for (char c : chars) t[static_cast<unsigned char>(c)] |= bits;
  };
  add("/?#", ends_segment);
  add("\\", backslash);
  add(":", colon);
  add("[]", bracket);
  add("@", at_sign);
  add("abcdefghijklmnopqrstuvwxyz0123456789-.", plain_domain);
  for (int b = 0; b < 256; ++b) {
    if (in_encode_set(static_cast<char>(b), EncodeSet::path)) t[static_cast<std::size_t>(b)] |= path_encoded;
    if (!(t[static_cast<std::size_t>(b)] & plain_domain)) t[static_cast<std::size_t>(b)] |= not_plain_domain;
  }
  return t;
}
inline constexpr std::array<std::uint8_t, 256> char_classes = build_char_classes();

constexpr std::uint8_t char_class(char c) noexcept { return char_classes[static_cast<unsigned char>(c)]; }

}  // namespace url::detail
