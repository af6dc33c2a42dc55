// The failure kinds: which kind each input reports (the first failing step of the parser decides),
// including the game-address edge cases, and how a kind prints.
#include <gtest/gtest.h>

#include <sstream>

#include "url/url.hpp"

namespace {

using url::ParseError;

struct KindCase {
  const char* input;
  std::optional<ParseError> expected;  // nullopt: accepted
  const char* href;                    // the serialisation, for accepted inputs
};

void PrintTo(const KindCase& c, std::ostream* out) { *out << '"' << c.input << '"'; }

class FailureKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(FailureKind, ReportsTheKindOfTheFirstFailingStep) {
  const KindCase& c = GetParam();
  const url::ParseResult result = url::parse(c.input);
  if (!c.expected) {
    ASSERT_TRUE(result) << "failed with " << result.error();
    EXPECT_EQ(result.value().href(), c.href);
    return;
  }
  ASSERT_FALSE(result) << "parsed as " << result.value().href();
  EXPECT_EQ(result.error(), *c.expected);
}

// The game address: spaces around a valid address, the empty value, a host and path without a
// scheme, nothing after "http://", a port above 65535, invalid IPv4 and IPv6 hosts, a forbidden
// domain code point, a domain that fails IDNA.
INSTANTIATE_TEST_SUITE_P(GameAddress, FailureKind, ::testing::Values(
    KindCase{"  https://example.com/play/  ", std::nullopt, "https://example.com/play/"},
    KindCase{"", ParseError::RelativeUrlWithoutBase, nullptr},
    KindCase{"example.com/play/", ParseError::RelativeUrlWithoutBase, nullptr},
    KindCase{"http://", ParseError::EmptyHost, nullptr},
    KindCase{"http://example.com:70000/", ParseError::InvalidPort, nullptr},
    KindCase{"http://1.2.3.256/", ParseError::InvalidIpv4Address, nullptr},
    KindCase{"http://[1::2::3]/", ParseError::InvalidIpv6Address, nullptr},
    KindCase{"http://exa mple.com/", ParseError::InvalidDomainCharacter, nullptr},
    KindCase{"http://\xEF\xBF\xBD.com/", ParseError::IdnaError, nullptr}));

// More inputs per kind, where another step of the algorithm reaches the same kind.
INSTANTIATE_TEST_SUITE_P(EachKind, FailureKind, ::testing::Values(
    KindCase{" \t\n", ParseError::RelativeUrlWithoutBase, nullptr},
    KindCase{"//example.com/", ParseError::RelativeUrlWithoutBase, nullptr},
    KindCase{"1http://example.com/", ParseError::RelativeUrlWithoutBase, nullptr},
    KindCase{"http://user@/", ParseError::EmptyHost, nullptr},
    KindCase{"http://:80/", ParseError::EmptyHost, nullptr},
    KindCase{"https://user:pass@", ParseError::EmptyHost, nullptr},
    KindCase{"http://example.com:8a/", ParseError::InvalidPort, nullptr},
    KindCase{"http://example.com:65536/", ParseError::InvalidPort, nullptr},
    KindCase{"http://example.com:-1/", ParseError::InvalidPort, nullptr},
    KindCase{"http://example.com:65535/", std::nullopt, "http://example.com:65535/"},
    KindCase{"http://0x100000000/", ParseError::InvalidIpv4Address, nullptr},
    KindCase{"http://1.2.3.4.5/", ParseError::InvalidIpv4Address, nullptr},
    KindCase{"http://example.09/", ParseError::InvalidIpv4Address, nullptr},
    KindCase{"http://0x7f.1/", std::nullopt, "http://127.0.0.1/"},
    KindCase{"http://[::1/", ParseError::InvalidIpv6Address, nullptr},
    KindCase{"http://[::1.2.3.]/", ParseError::InvalidIpv6Address, nullptr},
    KindCase{"http://[1:2:3:4:5:6:7:8:9]/", ParseError::InvalidIpv6Address, nullptr},
    KindCase{"http://[0:0::1.2.3.4]/", std::nullopt, "http://[::102:304]/"},
    KindCase{"http://a%25b/", ParseError::InvalidDomainCharacter, nullptr},
    KindCase{"http://a<b/", ParseError::InvalidDomainCharacter, nullptr},
    KindCase{"sc://a b/", ParseError::InvalidDomainCharacter, nullptr},
    KindCase{"http://a\x7F" "b/", ParseError::InvalidDomainCharacter, nullptr},
    KindCase{"http://\xC2\xAD/", ParseError::IdnaError, nullptr},  // maps to nothing: empty domain
    KindCase{"http://a\xE2\x80\x8D" "b.com/", ParseError::IdnaError, nullptr},  // joiner out of context
    KindCase{"http://xn--a.\xC3\x9F/", ParseError::IdnaError, nullptr},  // invalid Punycode label
    KindCase{"http://%C3%28/", ParseError::IdnaError, nullptr}));  // ill-formed UTF-8 after decoding

TEST(FailureKindName, PrintsAsTheKindsName) {
  const std::pair<ParseError, const char*> names[] = {
      {ParseError::RelativeUrlWithoutBase, "RelativeUrlWithoutBase"},
      {ParseError::EmptyHost, "EmptyHost"},
      {ParseError::InvalidPort, "InvalidPort"},
      {ParseError::InvalidIpv4Address, "InvalidIpv4Address"},
      {ParseError::InvalidIpv6Address, "InvalidIpv6Address"},
      {ParseError::InvalidDomainCharacter, "InvalidDomainCharacter"},
      {ParseError::IdnaError, "IdnaError"},
  };
  for (const auto& [error, text] : names) {
    std::ostringstream printed;
    printed << error;
    EXPECT_EQ(printed.str(), text);
    EXPECT_EQ(url::name(error), text);
  }
}

TEST(RelativeWithoutUsableBase, OpaquePathBaseTakesOnlyAFragment) {
  const url::ParseResult base = url::parse("mailto:someone@example.com?subject=hi");
  ASSERT_TRUE(base);
  const url::ParseResult relative = url::parse("other", &base.value());
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error(), ParseError::RelativeUrlWithoutBase);
  const url::ParseResult fragment = url::parse("#top", &base.value());
  ASSERT_TRUE(fragment);
  EXPECT_EQ(fragment.value().href(), "mailto:someone@example.com?subject=hi#top");
}

}  // namespace
