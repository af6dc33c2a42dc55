// URLs by the WHATWG URL Standard: the basic URL parser (with an optional base URL), its
// serialisation and the component getters of the URL API, with UTS #46 processing of domains.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace url {

// Why an input is no URL: the kind of the first step of the parser that fails.
enum class ParseError {
  RelativeUrlWithoutBase,  // no scheme and no usable base (also the empty input)
  EmptyHost,               // a special URL, or credentials, with an empty host
  InvalidPort,             // a port that is not a number from 0 to 65535
  InvalidIpv4Address,      // a host that ends in a number but is no IPv4 address
  InvalidIpv6Address,      // a bracketed host that is no IPv6 address
  InvalidDomainCharacter,  // a code point that a host may not hold
  IdnaError,               // the domain fails UTS #46 ToASCII
};

std::string_view name(ParseError error);  // "EmptyHost"
std::ostream& operator<<(std::ostream& out, ParseError error);

namespace detail {
class Parser;
}

// A parsed URL. Holds its serialisation (ASCII) and where each component lies in it, so every getter
// is a view into href(). Getters follow the URL API: protocol() ends in ':', search() starts with '?'
// and hash() with '#' unless empty.
class Url {
 public:
  std::string_view href() const noexcept { return href_; }
  std::string_view protocol() const noexcept { return view(0, scheme_end_ + 1); }
  std::string_view scheme() const noexcept { return view(0, scheme_end_); }
  std::string_view username() const noexcept;
  std::string_view password() const noexcept;
  std::string_view host() const noexcept { return view(host_start_, authority_end_); }
  std::string_view hostname() const noexcept { return view(host_start_, host_end_); }
  std::string_view port() const noexcept;
  std::string_view pathname() const noexcept { return view(pathname_start_, path_end()); }
  std::string_view search() const noexcept;
  std::string_view hash() const noexcept;
  std::string origin() const;

  bool has_host() const noexcept { return has_host_; }
  bool is_special() const noexcept { return special_; }
  bool has_opaque_path() const noexcept { return opaque_path_; }
  bool has_credentials() const noexcept { return host_start_ > username_start_; }
  std::optional<std::uint16_t> port_number() const noexcept;
  bool has_query() const noexcept { return query_start_ != npos; }
  bool has_fragment() const noexcept { return fragment_start_ != npos; }

  friend bool operator==(const Url& a, const Url& b) noexcept { return a.href_ == b.href_; }

 private:
  friend class detail::Parser;
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  std::string_view view(std::size_t begin, std::size_t end) const noexcept {
    return std::string_view(href_).substr(begin, end - begin);
  }
  std::size_t path_end() const noexcept {
    return query_start_ != npos ? query_start_ : fragment_start_ != npos ? fragment_start_ : href_.size();
  }

  // Layout: scheme ":" ["//" [username [":" password] "@"] host [":" port]] ["/."] path ["?" query]
  // ["#" fragment]. Without a host the authority offsets all equal scheme_end_ + 1.
  std::string href_;
  std::size_t scheme_end_ = 0;      // the ':' after the scheme
  std::size_t username_start_ = 0;  // after "//"
  std::size_t username_end_ = 0;    // ':' before the password, '@', or host_start_
  std::size_t host_start_ = 0;      // after '@' when there are credentials
  std::size_t host_end_ = 0;
  std::size_t authority_end_ = 0;   // after the port
  std::size_t pathname_start_ = 0;  // after "/." when the path needs that guard
  std::size_t query_start_ = npos;  // the '?'
  std::size_t fragment_start_ = npos;  // the '#'
  std::int32_t port_ = -1;
  bool has_host_ = false;
  bool special_ = false;
  bool opaque_path_ = false;
};

// The outcome of parse(): a Url or the kind of failure.
class ParseResult {
 public:
  ParseResult(Url&& url) : url_(std::move(url)) {}
  ParseResult(const Url& url) : url_(url) {}
  ParseResult(ParseError error) : error_(error) {}

  bool ok() const noexcept { return url_.has_value(); }
  explicit operator bool() const noexcept { return ok(); }
  const Url& value() const& { return url_.value(); }
  Url& value() & { return url_.value(); }
  Url&& value() && { return std::move(url_).value(); }
  ParseError error() const noexcept { return error_; }  // meaningful only when !ok()

 private:
  std::optional<Url> url_;
  ParseError error_ = ParseError::RelativeUrlWithoutBase;
};

// Runs the basic URL parser on UTF-8 text (ill-formed sequences read as U+FFFD), relative to `base`
// when one is given.
ParseResult parse(std::string_view input_utf8, const Url* base = nullptr);

// A domain as people read it: UTS #46 ToUnicode with the URL Standard's flags, so "xn--bcher-kva.example"
// becomes "bücher.example". A domain that ToUnicode records an error for comes back as given, since
// a form that hides the error would name a different site.
std::string domain_to_unicode(std::string_view domain);

// A domain to show a person who must tell one site from another (a prompt that names the site):
// its Unicode form (domain_to_unicode) when every label of it is at most Moderately Restrictive
// (UTS #39 section 5.2, restriction_level.hpp), else its ASCII form, so that "xn--pple-43d.com",
// a Cyrillic "а" among Latin letters, does not read as "apple.com".
std::string domain_to_display(std::string_view domain);

// The Unicode version of the tables behind host processing, e.g. "16.0.0".
std::string_view unicode_version() noexcept;

}  // namespace url
