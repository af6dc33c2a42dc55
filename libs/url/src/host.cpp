/*
 * Turns the host text of a URL into its serialised form, or reports why it is no host. Brackets
 * select IPv6 and opaque hosts are only checked and percent-encoded; other input is
 * percent-decoded, converted to ASCII, checked, and then tested for IPv4. The IPv4 test comes last
 * so that it sees digits which appear only after decoding or mapping. Output is appended only once
 * a host has been accepted, so a failure leaves the caller's buffer as it was.
 */
#include "host.hpp"

#include <algorithm>

#include "ascii.hpp"
#include "idna.hpp"
#include "ip_address.hpp"
#include "percent_encode.hpp"

namespace url::detail {
namespace {

constexpr bool is_forbidden_host_code_point(char c) noexcept {
  switch (c) {
    case '\0': case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<':
    case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

constexpr bool is_forbidden_domain_code_point(char c) noexcept {
  // '%' is refused here but not in opaque hosts. Decoding runs once, so "%2541" becomes "%41" and
  // is rejected for the '%' that remains.
  return is_forbidden_host_code_point(c) || is_c0_control(c) || c == '%' || c == '\x7F';
}

Outcome parse_opaque_host(std::string_view input, std::string& out) {
  if (std::any_of(input.begin(), input.end(), is_forbidden_host_code_point)) {
    return ParseError::InvalidDomainCharacter;
  }
  append_percent_encoded(out, input, EncodeSet::c0_control);
  return {};
}

// Domain to ASCII with beStrict false. A domain that is ASCII only is ASCII-lowercased and nothing
// more: UTS #46 runs only when some code point is not ASCII.
Outcome domain_to_ascii(std::string_view domain, std::string& result) {
  if (std::all_of(domain.begin(), domain.end(), is_ascii)) {
    result.resize(domain.size());
    std::transform(domain.begin(), domain.end(), result.begin(), ascii_lowercase);
  } else if (!uts46_to_ascii(domain, result)) {
    return ParseError::IdnaError;
  }
  // Non-empty input can still end up empty, for example a lone soft hyphen (U+00AD), which the
  // mapping drops.
  if (result.empty()) return ParseError::IdnaError;
  // Checked after the mapping, because that can produce forbidden characters: fullwidth U+FF0F
  // becomes '/'.
  if (std::any_of(result.begin(), result.end(), is_forbidden_domain_code_point)) {
    return ParseError::InvalidDomainCharacter;
  }
  return {};
}

}  // namespace

Outcome parse_host(std::string_view input, bool is_opaque, std::string& out, bool known_plain) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return ParseError::InvalidIpv6Address;
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return ParseError::InvalidIpv6Address;
    out.push_back('[');
    serialize_ipv6(*address, out);
    out.push_back(']');
    return {};
  }
  if (is_opaque) return parse_opaque_host(input, out);

  // The common case, a plain lowercase ASCII domain, goes straight to the output.
  const bool plain = known_plain || std::all_of(input.begin(), input.end(), [](char c) {
    return is_ascii_lower_alpha(c) || is_ascii_digit(c) || c == '-' || c == '.';
  });
  // These own the text that domain and ascii_domain may view, so they have to live until the final
  // append.
  std::string decoded_storage, ascii_storage;
  std::string_view ascii_domain = input;
  if (!plain) {
    std::string_view domain = input;
    if (input.find('%') != std::string_view::npos) {
      decoded_storage = percent_decode(input);
      domain = decoded_storage;
    }
    if (const Outcome outcome = domain_to_ascii(domain, ascii_storage); outcome.failed()) return outcome;
    ascii_domain = ascii_storage;
  } else if (input.empty()) {
    // all_of is true for an empty range, so empty input counts as plain and has to be caught here.
    return ParseError::IdnaError;
  }
  // Once the last label looks numeric there is no way back to a domain: "a.1" is an error, while
  // "0x7f.1" becomes 127.0.0.1.
  if (ends_in_a_number(ascii_domain)) {
    const auto address = parse_ipv4(ascii_domain);
    if (!address) return ParseError::InvalidIpv4Address;
    serialize_ipv4(*address, out);
    return {};
  }
  out.append(ascii_domain);
  return {};
}

}  // namespace url::detail
