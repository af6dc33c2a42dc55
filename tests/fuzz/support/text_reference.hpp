// Reference forms of the text algorithms the platform core implements, written from the standards a
// second time and in another shape, for the fuzz targets to compare against: the UTF-8 decoder by the
// table of well-formed byte sequences (Unicode chapter 3, table 3-7) with "maximal subpart"
// replacement, which the WHATWG Encoding Standard's decoder matches, UTF-16 by code units, and the
// WHATWG URL Standard's percent-decode.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz_reference {

inline void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "mismatch: %s\n", what);
    std::abort();
  }
}

// One row of table 3-7: the byte ranges of a well-formed sequence, position by position.
struct SequenceForm {
  std::uint8_t low[4];
  std::uint8_t high[4];
  int length;
};
inline constexpr SequenceForm well_formed[] = {
    {{0x00}, {0x7F}, 1},
    {{0xC2, 0x80}, {0xDF, 0xBF}, 2},
    {{0xE0, 0xA0, 0x80}, {0xE0, 0xBF, 0xBF}, 3},
    {{0xE1, 0x80, 0x80}, {0xEC, 0xBF, 0xBF}, 3},
    {{0xED, 0x80, 0x80}, {0xED, 0x9F, 0xBF}, 3},
    {{0xEE, 0x80, 0x80}, {0xEF, 0xBF, 0xBF}, 3},
    {{0xF0, 0x90, 0x80, 0x80}, {0xF0, 0xBF, 0xBF, 0xBF}, 4},
    {{0xF1, 0x80, 0x80, 0x80}, {0xF3, 0xBF, 0xBF, 0xBF}, 4},
    {{0xF4, 0x80, 0x80, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF}, 4},
};

// A decoded text: each code point, or -1 for one U+FFFD put in place of an ill-formed subsequence.
using CodePoints = std::vector<long>;

inline CodePoints decode_utf8(std::string_view bytes) {
  CodePoints out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[at + i]); };
    // The longest prefix of a well-formed sequence that stands here, over all rows.
    int best = 0;
    int whole = 0;
    for (const SequenceForm& form : well_formed) {
      int n = 0;
      while (n < form.length && at + n < bytes.size() && b(n) >= form.low[n] && b(n) <= form.high[n]) ++n;
      if (n > best) best = n;
      if (n == form.length) whole = n;
    }
    if (whole) {
      long cp = whole == 1 ? b(0) : b(0) & (0x7F >> whole);
      for (int i = 1; i < whole; ++i) cp = (cp << 6) | (b(i) & 0x3F);
      out.push_back(cp);
      at += whole;
    } else {
      out.push_back(-1);
      at += best > 0 ? best : 1;
    }
  }
  return out;
}

inline bool has_replacements(const CodePoints& cps) {
  for (long cp : cps) {
    if (cp < 0) return true;
  }
  return false;
}

inline std::string encode_utf8(const CodePoints& cps) {
  std::string out;
  for (long cp : cps) {
    const unsigned long c = cp < 0 ? 0xFFFDul : static_cast<unsigned long>(cp);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    } else if (c < 0x10000) {
      out += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
              static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      out += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
              static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
  }
  return out;
}

inline std::u16string encode_utf16(const CodePoints& cps) {
  std::u16string out;
  for (long cp : cps) {
    const unsigned long c = cp < 0 ? 0xFFFDul : static_cast<unsigned long>(cp);
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 | ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 | ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// UTF-16 code units: a surrogate pair is one code point, any other surrogate one replacement.
inline CodePoints decode_utf16(std::u16string_view units) {
  CodePoints out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const unsigned u = units[i];
    const bool high = (u & 0xFC00) == 0xD800;
    const bool low_follows = i + 1 < units.size() && (units[i + 1] & 0xFC00) == 0xDC00;
    if (high && low_follows) {
      out.push_back(0x10000 + ((static_cast<long>(u) & 0x3FF) << 10) + (units[i + 1] & 0x3FF));
      ++i;
    } else if ((u & 0xF800) == 0xD800) {
      out.push_back(-1);
    } else {
      out.push_back(static_cast<long>(u));
    }
  }
  return out;
}

// WHATWG URL Standard, percent-decode a byte sequence.
inline std::string percent_decode(std::string_view input) {
  static constexpr std::string_view digits = "0123456789ABCDEF";
  const auto value = [](char c) -> int {
    const char upper = (c >= 'a' && c <= 'f') ? static_cast<char>(c - 32) : c;
    const std::size_t at = digits.find(upper);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
  };
  std::string output;
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] != '%') {
      output += input[i];
    } else if (input.size() - i < 3 || value(input[i + 1]) < 0 || value(input[i + 2]) < 0) {
      output += '%';
    } else {
      output += static_cast<char>(value(input[i + 1]) * 16 + value(input[i + 2]));
      i += 2;
    }
  }
  return output;
}

}  // namespace fuzz_reference
