// Every case of the web-platform-tests urltestdata.json: the href and every component, or failure.
#include <gtest/gtest.h>

#include "url_case_check.hpp"
#include "wpt_data.hpp"

namespace {

class UrlTestData : public ::testing::TestWithParam<wpt::UrlCase> {};

TEST_P(UrlTestData, MatchesTheSuite) { EXPECT_EQ(wpt::url_case_differences(GetParam()), ""); }

INSTANTIATE_TEST_SUITE_P(Wpt, UrlTestData, ::testing::ValuesIn(wpt::url_cases()));

}  // namespace
