// UTF-8 between bytes and code points: decoding with U+FFFD for ill-formed sequences (the Encoding
// Standard's "UTF-8 decode without BOM"), and encoding.
#pragma once

#include <string>
#include <string_view>

namespace url::detail {

inline constexpr char32_t replacement_character = 0xFFFD;

// Decodes the code point at `pos` and advances `pos` past it; an ill-formed sequence yields U+FFFD
// and advances by its maximal subpart.
char32_t decode_utf8(std::string_view in, std::size_t& pos) noexcept;

// Appends every code point of `in`, with U+FFFD for ill-formed sequences.
void decode_utf8(std::string_view in, std::u32string& out);

void append_utf8(std::string& out, char32_t cp);

// True when `in` is well-formed UTF-8.
bool is_valid_utf8(std::string_view in) noexcept;

// `in` with every ill-formed sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view in);

}  // namespace url::detail
