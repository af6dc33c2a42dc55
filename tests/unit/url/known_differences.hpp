// Conformance cases this parser does not pass, each with the reason. The tests skip exactly these
// and print the reason; an entry for a case that passes again fails its test, so the list stays true.
#pragma once

#include <optional>
#include <string_view>

namespace wpt {

struct KnownDifference {
  std::string_view input;  // the case's input as UTF-8
  std::string_view reason;
};

// The host tables come from Unicode 15.0 (the version Debian ships the UTS #46 mapping table for);
// the suite expects the UTS #46 16.0 table, which dropped the IDNA2003-compatible statuses of these.
inline constexpr KnownDifference known_differences[] = {
    {"look\xE1\xA0\x8E" "out.net", "U+180E is disallowed in the UTS #46 15.0 table, ignored from 16.0"},
    {"look\xE2\x81\xAB" "out.net", "U+206B is disallowed in the UTS #46 15.0 table, ignored from 16.0"},
    {"\xD3\x80.com", "U+04C0 is disallowed in the UTS #46 15.0 table, mapped to U+04CF from 16.0"},
    {"\xE2\x86\x83.com", "U+2183 is disallowed in the UTS #46 15.0 table, mapped to U+2184 from 16.0"},
    {"\xE1\xBA\x9E.com", "U+1E9E maps to \"ss\" in the UTS #46 15.0 table, to U+00DF from 15.1"},
    {"\xE1\xBA\x9E.foo.com", "U+1E9E maps to \"ss\" in the UTS #46 15.0 table, to U+00DF from 15.1"},
};

inline std::optional<std::string_view> known_difference(std::string_view input) {
  for (const KnownDifference& d : known_differences) {
    if (d.input == input) return d.reason;
  }
  return std::nullopt;
}

}  // namespace wpt
