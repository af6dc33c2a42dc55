// The Semantic Versioning 2.0.0 grammar (the BNF at semver.org), one function per rule:
//   <valid semver> ::= <version core> ["-" <pre-release>] ["+" <build>]
//   <version core> ::= <major> "." <minor> "." <patch>
// Every rejection names what was found, its byte position, the part it is in, and what was expected.
#include <limits>
#include <optional>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

#include "printable.hpp"
#include "semver/semver.hpp"

namespace semver {
namespace {

enum class Part { major, minor, patch, pre_release, build };

struct PartRule {
  std::string_view name;
  std::string_view expected_next;  // what may follow a valid run of this part's characters
};

constexpr PartRule part_rules[] = {
    {"major version", "a digit or '.'"},
    {"minor version", "a digit or '.'"},
    {"patch version", "a digit, '-', '+' or the end"},
    {"pre-release", "[0-9A-Za-z-], '.', '+' or the end"},
    {"build metadata", "[0-9A-Za-z-], '.' or the end"},
};

const PartRule& rule(Part part) { return part_rules[static_cast<int>(part)]; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// <identifier character> ::= <digit> | <non-digit>;  <non-digit> ::= <letter> | "-"
bool is_identifier_character(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

bool all_digits(std::string_view s) {
  for (char c : s) {
    if (!is_digit(c)) return false;
  }
  return true;
}

class Parser {
public:
  explicit Parser(std::string_view text) : text_(text) {}

  ParseResult run() {
    Version version;
    if (!numeric_part(Part::major, version.major) || !separator('.', Part::major) ||
        !numeric_part(Part::minor, version.minor) || !separator('.', Part::minor) ||
        !numeric_part(Part::patch, version.patch)) {
      return std::move(*error_);
    }
    if (next_is('-')) {
      ++pos_;
      if (!identifiers(Part::pre_release, version.pre_release)) return std::move(*error_);
    }
    if (next_is('+')) {
      ++pos_;
      if (!identifiers(Part::build, version.build)) return std::move(*error_);
    }
    if (!at_end()) {
      // Only the core can stop short of the end: identifier lists reject stray characters themselves.
      unexpected(Part::patch, rule(Part::patch).expected_next);
      return std::move(*error_);
    }
    return version;
  }

private:
  bool at_end() const { return pos_ == text_.size(); }
  bool next_is(char c) const { return !at_end() && text_[pos_] == c; }

  bool fail(std::size_t position, std::string what, Part part, std::string_view expected = {}) {
    std::string reason = std::move(what) + " at position " + std::to_string(position) + " in " +
                         std::string(rule(part).name);
    if (!expected.empty()) reason += ", expected " + std::string(expected);
    error_.emplace(std::string(text_), position, std::move(reason));
    return false;
  }

  bool unexpected(Part part, std::string_view expected) {
    if (at_end()) return fail(pos_, "unexpected end of text", part, expected);
    return fail(pos_, "unexpected character '" + detail::printable(text_.substr(pos_, 1)) + "'", part,
                expected);
  }

  bool separator(char c, Part part) {
    if (!next_is(c)) return unexpected(part, rule(part).expected_next);
    ++pos_;
    return true;
  }

  // <numeric identifier> ::= "0" | <positive digit> [<digits>], held in 64 bits.
  bool number(std::string_view digits, std::size_t start, Part part, std::uint64_t& out) {
    if (digits.size() > 1 && digits.front() == '0') {
      return fail(start, "leading zero", part, "a number without leading zeros");
    }
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (char c : digits) {
      const auto digit = static_cast<std::uint64_t>(c - '0');
      if (value > (max - digit) / 10) {
        return fail(start, "number too large", part, "at most " + std::to_string(max));
      }
      value = value * 10 + digit;
    }
    out = value;
    return true;
  }

  // <major>, <minor>, <patch> ::= <numeric identifier>
  bool numeric_part(Part part, std::uint64_t& out) {
    const std::size_t start = pos_;
    while (!at_end() && is_digit(text_[pos_])) ++pos_;
    if (pos_ == start) return unexpected(part, "a digit");
    return number(text_.substr(start, pos_ - start), start, part, out);
  }

  // <dot-separated pre-release identifiers> and <dot-separated build identifiers>.
  // Digits-only pre-release identifiers are numeric; build identifiers stay text as written,
  // since <build identifier> allows any <digits>, leading zeros included.
  template <typename Item>
  bool identifiers(Part part, std::vector<Item>& out) {
    for (;;) {
      const std::size_t start = pos_;
      while (!at_end() && is_identifier_character(text_[pos_])) ++pos_;
      const bool may_end_here =
          at_end() || text_[pos_] == '.' || (part == Part::pre_release && text_[pos_] == '+');
      if (!may_end_here) return unexpected(part, rule(part).expected_next);
      const std::string_view identifier = text_.substr(start, pos_ - start);
      if (identifier.empty()) return fail(start, "empty identifier", part);
      if constexpr (std::is_same_v<Item, Identifier>) {
        if (all_digits(identifier)) {
          std::uint64_t value = 0;
          if (!number(identifier, start, part, value)) return false;
          out.push_back(Identifier::numeric(value));
        } else {
          out.push_back(Identifier::alphanumeric(std::string(identifier)));
        }
      } else {
        out.emplace_back(identifier);
      }
      if (!next_is('.')) return true;
      ++pos_;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::optional<ParseError> error_;
};

}  // namespace

ParseResult parse(std::string_view text) { return Parser(text).run(); }

}  // namespace semver
