/*
 * Decodes, encodes, checks and repairs UTF-8, all built on a single-step decoder that moves pos
 * past what it consumed. Malformed input gives the replacement character instead of an error, and
 * since each step advances at least one byte, the loops end on any input.
 */
#include "utf8.hpp"

namespace url::detail {

// Requires pos < in.size(), as the lead byte is read without a check.
char32_t decode_utf8(std::string_view in, std::size_t& pos) noexcept {
  const auto byte = [&in](std::size_t i) { return static_cast<unsigned char>(in[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int length = 0;
  char32_t cp = 0;
  unsigned char lower = 0x80, upper = 0xBF;  // the bounds of the second byte (Unicode Table 3-7)
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F;
    // The narrowed bounds reject overlong forms (after E0 and F0), surrogates (after ED) and
    // values above U+10FFFF (after F4).
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    ++pos;
    return replacement_character;
  }
  std::size_t i = pos + 1;
  for (int k = 1; k < length; ++k, ++i) {
    if (i >= in.size() || byte(i) < lower || byte(i) > upper) {
      // The offending byte is left for the next call: E2 82 41 gives one replacement character and
      // then "A".
      pos = i;  // the maximal subpart ends before the offending byte
      return replacement_character;
    }
    // Only the second byte has special bounds. E2 82 AC builds up as 0x2, 0x82, 0x20AC.
    lower = 0x80, upper = 0xBF;
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  pos = i;
  return cp;
}

// Appends to out without clearing it.
void decode_utf8(std::string_view in, std::u32string& out) {
  for (std::size_t pos = 0; pos < in.size();) out.push_back(decode_utf8(in, pos));
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool is_valid_utf8(std::string_view in) noexcept {
  for (std::size_t pos = 0; pos < in.size();) {
    if (static_cast<unsigned char>(in[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    // Length alone cannot settle it: a truncated F0 90 80 also consumes three bytes.
    if (decode_utf8(in, pos) == replacement_character) {
      // U+FFFD itself is well-formed (EF BF BD); anything else that decodes to it is not.
      if (pos - start != 3 || in.substr(start, 3) != "\xEF\xBF\xBD") return false;
    }
  }
  return true;
}

std::string to_valid_utf8(std::string_view in) {
  std::string out;
  // Spare room only: one bad byte can grow into the three bytes of U+FFFD.
  out.reserve(in.size() + 8);
  for (std::size_t pos = 0; pos < in.size();) append_utf8(out, decode_utf8(in, pos));
  return out;
}

}  // namespace url::detail
