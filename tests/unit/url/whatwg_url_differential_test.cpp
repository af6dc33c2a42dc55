// The parser against whatwg-url, the URL Standard's reference implementation, on inputs made by
// whatwg-url/cases.mjs (run by ctest just before this test): the same href and components, or
// failure, for every case.
#include <gtest/gtest.h>

#include <string>

#include "url/url.hpp"
#include "url_case_check.hpp"
#include "wpt_data.hpp"

namespace {

TEST(WhatwgUrlDifferential, EveryGeneratedCaseMatches) {
  const std::vector<wpt::UrlCase> cases = wpt::url_cases_in(TALVENOR_WHATWG_URL_CASES);
  ASSERT_GE(cases.size(), 10000u) << "too few cases in " << TALVENOR_WHATWG_URL_CASES;
  std::size_t failures = 0;
  for (const wpt::UrlCase& c : cases) failures += c.failure;
  // The generator's mix: both outcomes must be well represented, or the comparison says little.
  EXPECT_GT(failures, cases.size() / 10);
  EXPECT_LT(failures, cases.size() * 9 / 10);
  EXPECT_EQ(url::unicode_version(), "16.0.0") << "the oracle runs on the Unicode 16.0 tables (tr46 5.1.1)";

  std::size_t differing = 0;
  for (const wpt::UrlCase& c : cases) {
    const std::string differences = wpt::url_case_differences(c);
    if (differences.empty()) continue;
    if (++differing <= 20) {
      ADD_FAILURE() << "case " << c.index << ": " << wpt::escaped(c.input)
                    << (c.base ? " against " + *c.base : std::string()) << "\n" << differences;
    }
  }
  EXPECT_EQ(differing, 0u) << "of " << cases.size() << " cases";
}

}  // namespace
