// The parts of the Url API beyond the URL Standard's getters: host presence, specialness, the
// numeric port, and origins of blob: URLs.
#include <gtest/gtest.h>

#include "url/url.hpp"

namespace {

// Checks Url accessors on small literal inputs, mostly where an absent part and an empty one must
// be told apart, then the conversion of domains to Unicode. Most tests get their Url from
// parsed(), which records a failed parse and returns a default Url, so the caller's remaining
// expectations still run. It uses EXPECT_TRUE because gtest's ASSERT macros can't be used in a
// function that returns a value.
url::Url parsed(const char* input) {
  url::ParseResult result = url::parse(input);
  EXPECT_TRUE(result) << input;
  return result ? std::move(result).value() : url::Url{};
}

TEST(UrlApi, HostPresenceAndSpecialness) {
  EXPECT_TRUE(parsed("https://example.com/").has_host());
  EXPECT_TRUE(parsed("https://example.com/").is_special());
  EXPECT_TRUE(parsed("file:///tmp/x").has_host());  // the empty host
  EXPECT_EQ(parsed("file:///tmp/x").host(), "");
  EXPECT_FALSE(parsed("mailto:a@example.com").has_host());
  EXPECT_FALSE(parsed("mailto:a@example.com").is_special());
  EXPECT_TRUE(parsed("mailto:a@example.com").has_opaque_path());
  EXPECT_TRUE(parsed("sc://host").has_host());
  EXPECT_FALSE(parsed("sc://host").is_special());
}

// 443 is dropped for https, whose default it is, but kept for sc, which has none. Ports are read
// as numbers, so 08443 comes back as 8443.
TEST(UrlApi, PortNumberIsAbsentForTheDefaultPort) {
  EXPECT_EQ(parsed("https://example.com:443/").port_number(), std::nullopt);
  EXPECT_EQ(parsed("https://example.com:443/").href(), "https://example.com/");
  EXPECT_EQ(parsed("https://example.com:8443/").port_number(), 8443);
  EXPECT_EQ(parsed("https://example.com:08443/").port(), "8443");
  EXPECT_EQ(parsed("sc://host:443/").port_number(), 443);
}

TEST(UrlApi, CredentialsAndQueryPresence) {
  // The last @ ends the credentials, so the earlier one belongs to the password and becomes %40;
  // the existing %20 isn't encoded again. The bare ? and # leave a query and a fragment that are
  // present but empty, which search() and hash() alone can't show.
  const url::Url u = parsed("https://us%20er:p@ss@example.com/?#");
  EXPECT_TRUE(u.has_credentials());
  EXPECT_EQ(u.username(), "us%20er");
  EXPECT_EQ(u.password(), "p%40ss");
  EXPECT_TRUE(u.has_query());
  EXPECT_TRUE(u.has_fragment());
  EXPECT_EQ(u.search(), "");
  EXPECT_EQ(u.hash(), "");
  EXPECT_FALSE(parsed("https://example.com/").has_query());
}

// A blob URL takes its origin from the URL in its path only for http and https; an ftp path gives
// "null".
TEST(UrlApi, OriginOfBlobIsThatOfItsHttpPath) {
  EXPECT_EQ(parsed("blob:https://example.com:8443/uuid").origin(), "https://example.com:8443");
  EXPECT_EQ(parsed("blob:ftp://example.com/uuid").origin(), "null");
  EXPECT_EQ(parsed("blob:not a url").origin(), "null");
  EXPECT_EQ(parsed("file:///etc/hosts").origin(), "null");
  EXPECT_EQ(parsed("wss://example.com:443/").origin(), "wss://example.com");
}

TEST(UrlApi, IllFormedUtf8ReadsAsReplacementCharacters) {
  // The lone FF and the cut-short C3 each become one U+FFFD, percent-encoded as %EF%BF%BD.
  EXPECT_EQ(parsed("https://example.com/\xFF?\xC3").href(), "https://example.com/%EF%BF%BD?%EF%BF%BD");
}

TEST(UrlApi, DomainToUnicodeGivesTheFormPeopleRead) {
  const struct {
    const char* domain;
    const char* unicode;
  } cases[] = {
      {"xn--bcher-kva.example", "b\xC3\xBC" "cher.example"},
      {"www.xn--mnchen-3ya.de", "www.m\xC3\xBC" "nchen.de"},
      {"XN--BCHER-KVA.example", "b\xC3\xBC" "cher.example"},      // mapped to lower case first
      {"example.com", "example.com"},
      {"127.0.0.1", "127.0.0.1"},
      {"xn--a.example", "xn--a.example"},                     // no valid Punycode: left as given
      {"xn--ls8h.example", "\xF0\x9F\x92\xA9.example"},
      {"xn--example-.com", "xn--example-.com"},               // decodes to ASCII: an error
  };
  for (const auto& c : cases) {
    EXPECT_EQ(url::domain_to_unicode(c.domain), c.unicode) << c.domain;
  }
}

// Only presence is checked here; the differential test is the one that pins the exact version.
TEST(UrlApi, UnicodeVersionIsRecorded) { EXPECT_FALSE(url::unicode_version().empty()); }

}  // namespace
