// The transforms of RFC 7932 section 8 applied to a dictionary word.
#include "dictionary.hpp"

#include <cstring>

namespace brotli::detail {
namespace {

// Section 8, ToUpperCase: changes the character starting at p (of at most `left` bytes), returns its size.
unsigned to_upper_case(std::uint8_t* p, std::size_t left) {
  if (p[0] < 0xC0) {
    if (p[0] >= 'a' && p[0] <= 'z') p[0] ^= 32;
    return 1;
  }
  if (p[0] < 0xE0) {
    if (left > 1) p[1] ^= 32;
    return 2;
  }
  if (left > 2) p[2] ^= 5;
  return 3;
}

std::uint8_t* append(std::uint8_t* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace

std::size_t write_transformed_word(std::uint8_t* out, const std::uint8_t* word, unsigned length, unsigned id) {
  const Transform& t = transforms[id];
  std::uint8_t* at = append(out, t.prefix);

  unsigned omit_first = 0;
  unsigned kept = length;
  if (t.kind == TransformKind::omit_first) {
    omit_first = t.count < length ? t.count : length;
    kept = length - omit_first;
  } else if (t.kind == TransformKind::omit_last) {
    kept = t.count < length ? length - t.count : 0;
  }
  std::memcpy(at, word + omit_first, kept);

  if (t.kind == TransformKind::uppercase_first && kept > 0) {
    to_upper_case(at, kept);
  } else if (t.kind == TransformKind::uppercase_all) {
    for (std::size_t i = 0; i < kept;) i += to_upper_case(at + i, kept - i);
  }
  at = append(at + kept, t.suffix);
  return static_cast<std::size_t>(at - out);
}

}  // namespace brotli::detail
