// Percent-decoding of request paths (WHATWG URL Standard): "%" and two hex digits become that byte;
// any other "%" stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace platform::detail {

// The decoded bytes, which need not be UTF-8.
std::string percent_decode(std::string_view text);

}  // namespace platform::detail
