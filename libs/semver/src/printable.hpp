// Renders bytes of rejected version text for error messages, so that control characters and
// non-ASCII bytes cannot garble a terminal or a log line.
#pragma once

#include <string>
#include <string_view>

namespace semver::detail {

// A printable ASCII byte as itself, any other byte as \xHH.
std::string printable(std::string_view bytes);

}  // namespace semver::detail
