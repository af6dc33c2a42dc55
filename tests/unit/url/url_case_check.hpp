// The check of one case in the form of urltestdata.json: the href and every component, or failure;
// shared by the conformance test and the differential test against whatwg-url.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "url/url.hpp"
#include "wpt_data.hpp"

namespace wpt {

// Parses the case; returns nullopt when its base is no URL (the constructor then throws).
inline std::optional<url::ParseResult> parse_case(const UrlCase& c) {
  if (!c.base) return url::parse(c.input);
  const url::ParseResult base = url::parse(*c.base);
  if (!base) return std::nullopt;
  return url::parse(c.input, &base.value());
}

// What differs between the parser's result and the case, one line each; empty when they agree.
inline std::string url_case_differences(const UrlCase& c) {
  const std::optional<url::ParseResult> result = parse_case(c);
  if (c.failure) {
    return result && *result ? "should fail, parsed as " + std::string(result->value().href()) + "\n" : "";
  }
  if (!result) return "the base does not parse\n";
  if (!*result) return "failed with " + std::string(url::name(result->error())) + "\n";
  const url::Url& u = result->value();
  std::string out;
  const auto compare = [&](const char* what, std::string_view ours, const std::string& expected) {
    if (ours != expected) out += std::string(what) + ": \"" + std::string(ours) + "\", expected \"" + expected + "\"\n";
  };
  compare("href", u.href(), c.href);
  compare("protocol", u.protocol(), c.protocol);
  compare("username", u.username(), c.username);
  compare("password", u.password(), c.password);
  compare("host", u.host(), c.host);
  compare("hostname", u.hostname(), c.hostname);
  compare("port", u.port(), c.port);
  compare("pathname", u.pathname(), c.pathname);
  compare("search", u.search(), c.search);
  compare("hash", u.hash(), c.hash);
  if (c.origin) compare("origin", u.origin(), *c.origin);

  // The serialisation is ASCII and parses again to itself.
  for (char ch : u.href()) {
    if (static_cast<unsigned char>(ch) >= 0x80) return out + "non-ASCII serialisation\n";
  }
  const url::ParseResult again = url::parse(u.href());
  if (!again) return out + "the serialisation fails with " + std::string(url::name(again.error())) + "\n";
  compare("href parsed again", again.value().href(), std::string(u.href()));
  return out;
}

}  // namespace wpt
