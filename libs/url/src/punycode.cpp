/*
 * Converts between code points and Punycode, where the ASCII characters come first and each other
 * character is a variable-length number telling its value and position. Both directions walk the
 * same state (n, delta or i, bias) and must call adapt and threshold with matching arguments, or
 * the digits stop lining up. Decoding replaces the output while encoding appends to it, and either
 * may leave partial output behind when it returns false.
 */
#include "punycode.hpp"

#include <cstdint>
#include <limits>

namespace url::detail {
namespace {

// Bootstring parameters for Punycode (RFC 3492 section 5).
constexpr std::uint32_t base = 36;
constexpr std::uint32_t tmin = 1;
constexpr std::uint32_t tmax = 26;
constexpr std::uint32_t skew = 38;
constexpr std::uint32_t damp = 700;
constexpr std::uint32_t initial_bias = 72;
constexpr std::uint32_t initial_n = 0x80;
constexpr char delimiter = '-';
constexpr std::uint32_t max_int = std::numeric_limits<std::uint32_t>::max();

// RFC 3492 section 6.1.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t numpoints, bool firsttime) {
  delta = firsttime ? delta / damp : delta / 2;
  delta += delta / numpoints;
  std::uint32_t k = 0;
  // The limit works out to 455; each division by 35 moves the bias up by one digit position.
  while (delta > ((base - tmin) * tmax) / 2) {
    delta /= base - tmin;
    k += base;
  }
  return k + (((base - tmin + 1) * delta) / (delta + skew));
}

// The value of a basic code point as a digit, or base when it is none.
std::uint32_t digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0') + 26;
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a');
  return base;
}

char digit_char(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

// Keeps k - bias within 1 to 26 without subtracting when k <= bias, which would wrap around in
// unsigned arithmetic.
std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
  return k <= bias ? tmin : k >= bias + tmax ? tmax : k - bias;
}

}  // namespace

// RFC 3492 section 6.2.
bool punycode_decode(std::string_view input, std::u32string& output) {
  output.clear();
  std::uint32_t n = initial_n;
  std::uint32_t i = 0;
  std::uint32_t bias = initial_bias;
  // The last hyphen is the separator, so earlier hyphens belong to the literal text.
  const std::size_t last_delimiter = input.rfind(delimiter);
  std::size_t in = 0;
  if (last_delimiter != std::string_view::npos) {
    for (std::size_t j = 0; j < last_delimiter; ++j) {
      if (static_cast<unsigned char>(input[j]) >= 0x80) return false;
      output.push_back(static_cast<char32_t>(input[j]));
    }
    in = last_delimiter + 1;
  }
  while (in < input.size()) {
    const std::uint32_t oldi = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = base;; k += base) {
      if (in >= input.size()) return false;
      const std::uint32_t digit = digit_value(input[in++]);
      if (digit >= base) return false;
      // Tested by division before the addition, since i + digit * w could wrap unnoticed. w is at
      // least 1, so the divisor is not zero.
      if (digit > (max_int - i) / w) return false;
      i += digit * w;
      const std::uint32_t t = threshold(k, bias);
      if (digit < t) break;
      if (w > max_int / (base - t)) return false;
      w *= base - t;
    }
    const auto length = static_cast<std::uint32_t>(output.size() + 1);
    // i is at least 1 after an insertion, so oldi == 0 holds only for the first one.
    bias = adapt(i - oldi, length, oldi == 0);
    if (i / length > max_int - n) return false;
    // i counts both value and position. For "bcher-kva" it is 745 and length is 6: n becomes 128 +
    // 124 = U+00FC, and the remainder 1 inserts it after the "b".
    n += i / length;
    i %= length;
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return false;
    output.insert(output.begin() + i, static_cast<char32_t>(n));
    ++i;
  }
  return true;
}

// RFC 3492 section 6.3.
bool punycode_encode(std::u32string_view input, std::string& output) {
  std::uint32_t n = initial_n;
  std::uint32_t delta = 0;
  std::uint32_t bias = initial_bias;
  std::uint32_t basic = 0;
  for (char32_t c : input) {
    if (c < 0x80) {
      output.push_back(static_cast<char>(c));
      ++basic;
    }
  }
  std::uint32_t h = basic;
  if (basic > 0) output.push_back(delimiter);
  const auto total = static_cast<std::uint32_t>(input.size());
  while (h < total) {
    std::uint32_t m = max_int;
    // Finds the smallest code point not yet handled; h < total guarantees there is one.
    for (char32_t c : input) {
      if (c >= n && c < m) m = c;
    }
    if (m - n > (max_int - delta) / (h + 1)) return false;
    delta += (m - n) * (h + 1);
    n = m;
    for (char32_t c : input) {
      // A result of 0 after the increment means delta wrapped around.
      if (c < n && ++delta == 0) return false;
      if (c == n) {
        std::uint32_t q = delta;
        for (std::uint32_t k = base;; k += base) {
          const std::uint32_t t = threshold(k, bias);
          if (q < t) break;
          output.push_back(digit_char(t + (q - t) % (base - t)));
          q = (q - t) / (base - t);
        }
        output.push_back(digit_char(q));
        bias = adapt(delta, h + 1, h == basic);
        delta = 0;
        ++h;
      }
    }
    // Steps past the end of the input to the next value of n, matching the decoder's carry from i
    // / length.
    ++delta;
    ++n;
  }
  return true;
}

}  // namespace url::detail
