// The UTF-8 column of the web-platform-tests percent-encoding.json, in a query and a fragment
// (the other columns are for legacy encodings, which a UTF-8 parser does not have).
#include <gtest/gtest.h>

#include "url/url.hpp"
#include "wpt_data.hpp"

namespace {

class PercentEncoding : public ::testing::TestWithParam<wpt::PercentEncodingCase> {};

TEST_P(PercentEncoding, EncodesQueryAndFragmentAsUtf8) {
  const wpt::PercentEncodingCase& c = GetParam();
  const url::ParseResult result = url::parse("https://doesnotmatter.invalid/?" + c.input + "#" + c.input);
  ASSERT_TRUE(result) << "failed with " << result.error();
  EXPECT_EQ(result.value().search(), "?" + c.output);
  EXPECT_EQ(result.value().hash(), "#" + c.output);
}

INSTANTIATE_TEST_SUITE_P(Wpt, PercentEncoding, ::testing::ValuesIn(wpt::percent_encoding_cases()));

}  // namespace
