// Semantic Versioning 2.0.0 (semver.org): parsing version text by the
// grammar of that standard, printing it back, and ordering versions by precedence.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace semver {

// One dot-separated pre-release identifier: numeric (digits only, kept as a number) or
// alphanumeric (holds at least one letter or hyphen, kept as text).
struct Identifier {
  std::variant<std::uint64_t, std::string> value;

  static Identifier numeric(std::uint64_t number);
  static Identifier alphanumeric(std::string text);

  bool is_numeric() const noexcept;
  std::uint64_t number() const;       // precondition: is_numeric()
  const std::string& text() const;    // precondition: !is_numeric()
  std::string to_string() const;

  // Precedence: numbers by value, text by ASCII byte order, every number below every text.
  friend std::strong_ordering operator<=>(const Identifier& a, const Identifier& b) noexcept;
  friend bool operator==(const Identifier& a, const Identifier& b) noexcept;
};

class Version {
public:
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<Identifier> pre_release;
  std::vector<std::string> build;  // kept as written: digits here may have leading zeros

  // The canonical text, "major.minor.patch[-pre.release][+build.metadata]".
  std::string to_string() const;

  // Precedence order. Build metadata takes no part in it: 1.0.0+a and 1.0.0+b compare equal.
  friend std::strong_ordering operator<=>(const Version& a, const Version& b) noexcept;
  // Precedence equality, consistent with <=>: build metadata is ignored, so two versions that
  // differ only in build metadata are ==. Compare `build` as well where identity matters.
  friend bool operator==(const Version& a, const Version& b) noexcept;
};

// Why a text is no semantic version.
class ParseError {
public:
  ParseError(std::string text, std::size_t position, std::string reason);

  // What was found, where, in which part, and what was expected there, e.g.
  // "unexpected character 'x' at position 4 in minor version, expected a digit or '.'".
  std::string_view reason() const noexcept;
  // Byte offset into the parsed text at which the fault was found.
  std::size_t position() const noexcept;
  // The reason with the rejected text, for messages: invalid semantic version "1.2x.3": <reason>.
  std::string to_string() const;

private:
  std::string text_;
  std::size_t position_;
  std::string reason_;
};

class ParseResult {
public:
  ParseResult(Version version);
  ParseResult(ParseError error);

  bool ok() const noexcept;
  explicit operator bool() const noexcept;
  // Throw std::bad_variant_access when called on the other kind of result.
  const Version& value() const&;
  Version&& value() &&;
  const ParseError& error() const;

private:
  std::variant<Version, ParseError> outcome_;
};

// Parses the whole text as one version; nothing may precede or follow it (no "v", no spaces).
ParseResult parse(std::string_view text);

}  // namespace semver
