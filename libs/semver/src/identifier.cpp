// Pre-release identifiers: construction, printing and their precedence.
#include "semver/semver.hpp"

#include <utility>

namespace semver {

Identifier Identifier::numeric(std::uint64_t number) { return Identifier{number}; }

Identifier Identifier::alphanumeric(std::string text) { return Identifier{std::move(text)}; }

bool Identifier::is_numeric() const noexcept { return std::holds_alternative<std::uint64_t>(value); }

std::uint64_t Identifier::number() const { return std::get<std::uint64_t>(value); }

const std::string& Identifier::text() const { return std::get<std::string>(value); }

std::string Identifier::to_string() const {
  return is_numeric() ? std::to_string(number()) : text();
}

// Mixed kinds are settled first, so number() and text() below meet the alternative they need; a
// std::bad_variant_access thrown inside this noexcept function would end in std::terminate. By
// value 2 ranks below 10, while as text "a10" ranks below "a2".
std::strong_ordering operator<=>(const Identifier& a, const Identifier& b) noexcept {
  if (a.is_numeric() != b.is_numeric()) {
    return a.is_numeric() ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  if (a.is_numeric()) return a.number() <=> b.number();
  // std::string compares through char_traits<char>, which orders bytes as unsigned char: ASCII order.
  return a.text().compare(b.text()) <=> 0;
}

// Variant equality compares the held kind before the value, so number 1 and text "1" differ, in
// line with <=>.
bool operator==(const Identifier& a, const Identifier& b) noexcept { return a.value == b.value; }

}  // namespace semver
