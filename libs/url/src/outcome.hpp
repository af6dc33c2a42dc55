// The result of a parser step or of host parsing: success, or the kind of failure. One byte wide:
// a std::optional<ParseError> is written field by field and read back whole, which stalls.
#pragma once

#include <cstdint>

#include "url/url.hpp"

namespace url::detail {

class Outcome {
 public:
  constexpr Outcome() = default;  // success
  constexpr Outcome(ParseError error) : code_(static_cast<std::uint8_t>(static_cast<int>(error) + 1)) {}

  constexpr bool failed() const noexcept { return code_ != 0; }
  constexpr ParseError error() const noexcept { return static_cast<ParseError>(code_ - 1); }

 private:
  std::uint8_t code_ = 0;
};

}  // namespace url::detail
