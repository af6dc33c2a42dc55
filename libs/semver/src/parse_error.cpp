// Parse errors and the result type that carries a version or an error.
#include "semver/semver.hpp"

#include <utility>

#include "printable.hpp"

namespace semver {

namespace detail {

std::string printable(std::string_view bytes) {
  static constexpr char hex_digits[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : bytes) {
    // Plain char may be signed, so without this cast byte 0xC3 could turn negative and index
    // hex_digits out of bounds. As unsigned it splits into 0xC and 0x3 and prints as \xC3.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 0x20 && byte < 0x7F) {
      out += ch;
    } else {
      out += "\\x";
      out += hex_digits[byte >> 4];
      out += hex_digits[byte & 0xF];
    }
  }
  return out;
}

}  // namespace detail

ParseError::ParseError(std::string text, std::size_t position, std::string reason)
    : text_(std::move(text)), position_(position), reason_(std::move(reason)) {}

// The view points into reason_, so it must not outlive this object.
std::string_view ParseError::reason() const noexcept { return reason_; }

std::size_t ParseError::position() const noexcept { return position_; }

std::string ParseError::to_string() const {
  // Only text_ is escaped here; the parser has already passed the character quoted in reason_
  // through printable().
  return "invalid semantic version \"" + detail::printable(text_) + "\": " + reason_;
}

ParseResult::ParseResult(Version version) : outcome_(std::move(version)) {}

ParseResult::ParseResult(ParseError error) : outcome_(std::move(error)) {}

bool ParseResult::ok() const noexcept { return std::holds_alternative<Version>(outcome_); }

ParseResult::operator bool() const noexcept { return ok(); }

const Version& ParseResult::value() const& { return std::get<Version>(outcome_); }

// Hands out an rvalue reference into outcome_. After the caller moves from it the variant still
// holds a Version, so ok() stays true.
Version&& ParseResult::value() && { return std::get<Version>(std::move(outcome_)); }

const ParseError& ParseResult::error() const { return std::get<ParseError>(outcome_); }

}  // namespace semver
