// The URL API's getters that need more than a view into the serialisation, the origin, domains in
// the form people read (and may safely be shown), and the names of the failure kinds.
#include <array>

#include "idna.hpp"
#include "unicode_tables.hpp"
#include "url/restriction_level.hpp"
#include "url/url.hpp"

namespace url {
namespace {

struct ErrorName {
  ParseError error;
  std::string_view name;
};

constexpr std::array<ErrorName, 7> error_names{{
    {ParseError::RelativeUrlWithoutBase, "RelativeUrlWithoutBase"},
    {ParseError::EmptyHost, "EmptyHost"},
    {ParseError::InvalidPort, "InvalidPort"},
    {ParseError::InvalidIpv4Address, "InvalidIpv4Address"},
    {ParseError::InvalidIpv6Address, "InvalidIpv6Address"},
    {ParseError::InvalidDomainCharacter, "InvalidDomainCharacter"},
    {ParseError::IdnaError, "IdnaError"},
}};

// Schemes whose URLs have a tuple origin (scheme, host, port).
constexpr std::string_view tuple_origin_schemes[] = {"ftp", "http", "https", "ws", "wss"};

}  // namespace

std::string_view name(ParseError error) {
  for (const ErrorName& entry : error_names) {
    if (entry.error == error) return entry.name;
  }
  return "ParseError";
}

std::string_view unicode_version() noexcept { return unicode::unicode_version; }

std::string domain_to_unicode(std::string_view domain) {
  std::string unicode;
  if (!detail::uts46_to_unicode(domain, unicode)) return std::string(domain);
  return unicode;
}

std::string domain_to_display(std::string_view domain) {
  std::string unicode;
  if (!detail::uts46_to_unicode(domain, unicode)) return std::string(domain);
  std::string_view labels(unicode);
  while (true) {
    const std::size_t dot = labels.find('.');
    if (restriction_level(labels.substr(0, dot)) > RestrictionLevel::moderately_restrictive) {
      std::string ascii;
      if (!detail::uts46_to_ascii(domain, ascii)) return std::string(domain);
      return ascii;
    }
    if (dot == std::string_view::npos) break;
    labels.remove_prefix(dot + 1);
  }
  return unicode;
}

std::string_view Url::username() const noexcept { return view(username_start_, username_end_); }

std::string_view Url::password() const noexcept {
  if (username_end_ < host_start_ && href_[username_end_] == ':') return view(username_end_ + 1, host_start_ - 1);
  return {};
}

std::string_view Url::port() const noexcept {
  return authority_end_ > host_end_ ? view(host_end_ + 1, authority_end_) : std::string_view{};
}

std::optional<std::uint16_t> Url::port_number() const noexcept {
  if (port_ < 0) return std::nullopt;
  return static_cast<std::uint16_t>(port_);
}

std::string_view Url::search() const noexcept {
  if (query_start_ == npos) return {};
  const std::size_t end = fragment_start_ != npos ? fragment_start_ : href_.size();
  return end - query_start_ > 1 ? view(query_start_, end) : std::string_view{};
}

std::string_view Url::hash() const noexcept {
  if (fragment_start_ == npos || href_.size() - fragment_start_ <= 1) return {};
  return view(fragment_start_, href_.size());
}

// The serialisation of the URL's origin: "scheme://host[:port]" for a tuple origin, "null" for an
// opaque one. A blob: URL has the origin of the http(s) URL in its path.
std::string Url::origin() const {
  const std::string_view s = scheme();
  if (s == "blob") {
    const ParseResult inner = parse(pathname());
    if (inner && (inner.value().scheme() == "http" || inner.value().scheme() == "https")) {
      return inner.value().origin();
    }
    return "null";
  }
  for (std::string_view tuple : tuple_origin_schemes) {
    if (s == tuple) {
      std::string out(protocol());
      out.append("//");
      out.append(host());
      return out;
    }
  }
  return "null";
}

}  // namespace url
