// UTF-16LE text as stored in Windows resources, turned into UTF-8 for comparison in tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pe {

// Decodes UTF-16LE code units up to the first NUL or the end of `bytes`; an odd last byte is ignored.
// Unpaired surrogates become U+FFFD.
std::string utf16le_to_utf8(std::span<const std::uint8_t> bytes);

}  // namespace pe
