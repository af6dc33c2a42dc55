// Every case of the web-platform-tests toascii.json, run through the URL parser as a host.
#include <gtest/gtest.h>

#include "url/url.hpp"
#include "wpt_data.hpp"

namespace {

class ToAscii : public ::testing::TestWithParam<wpt::ToAsciiCase> {};

TEST_P(ToAscii, MatchesTheSuite) {
  const wpt::ToAsciiCase& c = GetParam();
  const url::ParseResult result = url::parse("https://" + c.input + "/x");
  // No output means the whole URL must be rejected, not merely given a different host.
  if (!c.output) {
    EXPECT_FALSE(result) << "host became " << result.value().host();
    return;
  }
  ASSERT_TRUE(result) << "failed with " << result.error();
  EXPECT_EQ(result.value().host(), *c.output);
  // The URL has no port, so host and hostname must be equal. The fixed path checks that the host
  // ended where it should.
  EXPECT_EQ(result.value().hostname(), *c.output);
  EXPECT_EQ(result.value().pathname(), "/x");
  EXPECT_EQ(result.value().href(), "https://" + *c.output + "/x");
}

INSTANTIATE_TEST_SUITE_P(Wpt, ToAscii, ::testing::ValuesIn(wpt::to_ascii_cases()));

}  // namespace
