// Punycode (RFC 3492): the Bootstring encoding of Unicode labels into ASCII used by IDNA.
// Both directions fail on overflow; decoding also fails on characters outside the digit alphabet.
#pragma once

#include <string>
#include <string_view>

namespace url::detail {

// Decodes the part of a label after "xn--". Fails on bad digits, overflow, and on results that are
// not Unicode scalar values.
bool punycode_decode(std::string_view input, std::u32string& output);

// Encodes a label (without adding "xn--"), appending to `output`.
bool punycode_encode(std::u32string_view input, std::string& output);

}  // namespace url::detail
