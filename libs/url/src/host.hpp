// The host parser of the URL Standard: IPv6 in brackets, opaque hosts of non-special URLs, and
// domains (percent-decoded, UTS #46 ToASCII) that may turn out to be IPv4 addresses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "outcome.hpp"

namespace url::detail {

// Parses `input` and appends the host's serialisation to `out`. Returns the failure kind, if any.
// `known_plain` says the caller has seen only a-z, 0-9, '-' and '.' in it.
Outcome parse_host(std::string_view input, bool is_opaque, std::string& out,
                                     bool known_plain = false);

}  // namespace url::detail
