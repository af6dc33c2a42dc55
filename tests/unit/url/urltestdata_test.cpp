// Every case of the web-platform-tests urltestdata.json: the href and every component, or failure.
#include <gtest/gtest.h>

#include "url/url.hpp"
#include "wpt_data.hpp"

namespace {

// Parses the case; returns nullopt when its base is no URL (the constructor then throws).
std::optional<url::ParseResult> parse_case(const wpt::UrlCase& c) {
  if (!c.base) return url::parse(c.input);
  const url::ParseResult base = url::parse(*c.base);
  if (!base) return std::nullopt;
  return url::parse(c.input, &base.value());
}

class UrlTestData : public ::testing::TestWithParam<wpt::UrlCase> {};

TEST_P(UrlTestData, MatchesTheSuite) {
  const wpt::UrlCase& c = GetParam();
  const std::optional<url::ParseResult> result = parse_case(c);
  if (c.failure) {
    EXPECT_FALSE(result && *result) << "parsed as " << result->value().href();
    return;
  }
  ASSERT_TRUE(result.has_value()) << "the base does not parse";
  ASSERT_TRUE(*result) << "failed with " << result->error();
  const url::Url& u = result->value();
  EXPECT_EQ(u.href(), c.href);
  EXPECT_EQ(u.protocol(), c.protocol);
  EXPECT_EQ(u.username(), c.username);
  EXPECT_EQ(u.password(), c.password);
  EXPECT_EQ(u.host(), c.host);
  EXPECT_EQ(u.hostname(), c.hostname);
  EXPECT_EQ(u.port(), c.port);
  EXPECT_EQ(u.pathname(), c.pathname);
  EXPECT_EQ(u.search(), c.search);
  EXPECT_EQ(u.hash(), c.hash);
  if (c.origin) {
    EXPECT_EQ(u.origin(), *c.origin);
  }

  // The serialisation is ASCII and parses again to itself.
  for (char ch : u.href()) ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << "non-ASCII serialisation";
  const url::ParseResult again = url::parse(u.href());
  ASSERT_TRUE(again) << "the serialisation fails with " << again.error();
  EXPECT_EQ(again.value().href(), u.href());
}

INSTANTIATE_TEST_SUITE_P(Wpt, UrlTestData, ::testing::ValuesIn(wpt::url_cases()));

}  // namespace
