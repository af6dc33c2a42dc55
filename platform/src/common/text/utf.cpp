// UTF-8 and UTF-16 conversions: strict ones that refuse invalid text, lossy ones that put U+FFFD in
// place of every unpaired surrogate or invalid UTF-8 sequence (the WHATWG Encoding Standard's decoder).
#include <cstdint>

#include "platform/env.hpp"

namespace platform {
namespace {

constexpr char32_t replacement_character = 0xFFFD;

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Decodes one UTF-16 code point at `i`, advancing it; nullopt-like marker for an unpaired surrogate.
constexpr char32_t unpaired = 0xFFFFFFFF;
char32_t next_utf16(std::u16string_view text, std::size_t& i) {
  const char16_t unit = text[i++];
  if (is_high_surrogate(unit)) {
    if (i < text.size() && is_low_surrogate(text[i])) {
      const char16_t low = text[i++];
      return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
    }
    return unpaired;
  }
  if (is_low_surrogate(unit)) return unpaired;
  return unit;
}

// Decodes one UTF-8 sequence at `i` by the Encoding Standard's UTF-8 decoder: an invalid sequence
// consumes the longest valid prefix (at least one byte) and yields `unpaired`.
char32_t next_utf8(std::string_view bytes, std::size_t& i) {
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); };
  const std::uint8_t lead = byte(i++);
  if (lead < 0x80) return lead;
  std::size_t needed = 0;
  char32_t cp = 0;
  std::uint8_t lower = 0x80, upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
    needed = 2;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
    needed = 3;
    cp = lead & 0x07;
  } else {
    return unpaired;
  }
  for (std::size_t seen = 0; seen < needed; ++seen) {
    if (i >= bytes.size() || byte(i) < lower || byte(i) > upper) return unpaired;
    cp = (cp << 6) | (byte(i++) & 0x3F);
    lower = 0x80;
    upper = 0xBF;
  }
  return cp;
}

}  // namespace

std::optional<std::string> utf16_to_utf8_strict(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = next_utf16(text, i);
    if (cp == unpaired) return std::nullopt;
    append_utf8(out, cp);
  }
  return out;
}

std::string utf16_to_utf8_lossy(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = next_utf16(text, i);
    append_utf8(out, cp == unpaired ? replacement_character : cp);
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (next_utf8(bytes, i) == unpaired) return false;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const char32_t cp = next_utf8(bytes, i);
    append_utf8(out, cp == unpaired ? replacement_character : cp);
  }
  return out;
}

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = next_utf8(text, i);
    if (cp == unpaired) cp = replacement_character;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

}  // namespace platform
