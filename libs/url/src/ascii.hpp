// ASCII code point classes of the URL Standard and the Infra Standard, on single bytes of UTF-8
// (bytes from 0x80 up belong to non-ASCII code points and are in none of these classes).
#pragma once

namespace url::detail {

constexpr bool is_ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_upper_alpha(char c) noexcept { return c >= 'A' && c <= 'Z'; }
constexpr bool is_ascii_lower_alpha(char c) noexcept { return c >= 'a' && c <= 'z'; }
constexpr bool is_ascii_alpha(char c) noexcept { return is_ascii_upper_alpha(c) || is_ascii_lower_alpha(c); }
constexpr bool is_ascii_alphanumeric(char c) noexcept { return is_ascii_alpha(c) || is_ascii_digit(c); }
constexpr bool is_ascii_hex_digit(char c) noexcept {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr bool is_ascii(char c) noexcept { return static_cast<unsigned char>(c) < 0x80; }
constexpr bool is_c0_control(char c) noexcept { return static_cast<unsigned char>(c) <= 0x1F; }
constexpr bool is_c0_control_or_space(char c) noexcept { return static_cast<unsigned char>(c) <= 0x20; }
constexpr bool is_ascii_tab_or_newline(char c) noexcept { return c == '\t' || c == '\n' || c == '\r'; }
constexpr char ascii_lowercase(char c) noexcept {
  return is_ascii_upper_alpha(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr int hex_value(char c) noexcept {
  return is_ascii_digit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
}

}  // namespace url::detail
