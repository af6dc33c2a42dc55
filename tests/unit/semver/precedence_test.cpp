// Precedence: ordered pairs, the chain from the Semantic Versioning 2.0.0 text, and build
// metadata that never affects the order.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "semver/semver.hpp"

namespace {

semver::Version version(const char* text) {
  const semver::ParseResult result = semver::parse(text);
  if (!result) ADD_FAILURE() << result.error().to_string();
  return result ? result.value() : semver::Version{};
}

struct OrderedPair {
  const char* lower;
  const char* higher;
};

std::ostream& operator<<(std::ostream& os, const OrderedPair& p) {
  return os << p.lower << " < " << p.higher;
}

const OrderedPair ordered_pairs[] = {
    // Core fields, compared as numbers left to right.
    {"1.0.0", "2.0.0"},
    {"2.0.0", "2.1.0"},
    {"2.1.0", "2.1.1"},
    {"1.9.0", "1.10.0"},
    {"1.2.9", "1.2.10"},
    {"1.99.99", "2.0.0"},
    {"18446744073709551614.0.0", "18446744073709551615.0.0"},
    // A pre-release is below its normal version, but above every lower normal version.
    {"1.0.0-alpha", "1.0.0"},
    {"1.0.0-rc.1", "1.0.0"},
    {"1.0.0", "1.0.1-alpha"},
    {"1.0.0-zzz", "1.0.1-0"},
    // Numeric identifiers compare by value, not as text.
    {"1.0.0-2", "1.0.0-10"},
    {"1.0.0-alpha.9", "1.0.0-alpha.10"},
    {"1.0.0-18446744073709551614", "1.0.0-18446744073709551615"},
    // Numeric below alphanumeric, whatever the digits.
    {"1.0.0-999", "1.0.0-a"},
    {"1.0.0-18446744073709551615", "1.0.0--"},
    {"1.0.0-1", "1.0.0-0a"},
    // Alphanumeric in ASCII byte order: '-' < digits < upper case < lower case.
    {"1.0.0--", "1.0.0-0a"},
    {"1.0.0-0a", "1.0.0-A"},
    {"1.0.0-Z", "1.0.0-a"},
    {"1.0.0-RC", "1.0.0-rc"},
    {"1.0.0-alpha", "1.0.0-alphb"},
    {"1.0.0-10a", "1.0.0-9a"},
    // More fields rank higher when all earlier ones are equal.
    {"1.0.0-a", "1.0.0-a.0"},
    {"1.0.0-a.b", "1.0.0-a.b.c"},
    {"1.0.0-a.b.0", "1.0.0-a.c"},
    // Build metadata does not override the order.
    {"1.0.0-alpha+zzz", "1.0.0-alpha.1+aaa"},
    {"1.0.0+999", "1.0.1+0"},
    {"1.0.0-beta+exp", "1.0.0+001"},
    // The chain given by Semantic Versioning 2.0.0, item 11.
    {"1.0.0-alpha", "1.0.0-alpha.1"},
    {"1.0.0-alpha.1", "1.0.0-alpha.beta"},
    {"1.0.0-alpha.beta", "1.0.0-beta"},
    {"1.0.0-beta", "1.0.0-beta.2"},
    {"1.0.0-beta.2", "1.0.0-beta.11"},
    {"1.0.0-beta.11", "1.0.0-rc.1"},
    {"1.0.0-rc.1", "1.0.0"},
};

class Precedence : public ::testing::TestWithParam<OrderedPair> {};

TEST_P(Precedence, LowerIsBelowHigherBothWays) {
  const semver::Version lower = version(GetParam().lower);
  const semver::Version higher = version(GetParam().higher);
  EXPECT_EQ(lower <=> higher, std::strong_ordering::less);
  EXPECT_EQ(higher <=> lower, std::strong_ordering::greater);
  EXPECT_LT(lower, higher);
  EXPECT_GT(higher, lower);
  EXPECT_NE(lower, higher);
}

INSTANTIATE_TEST_SUITE_P(Pairs, Precedence, ::testing::ValuesIn(ordered_pairs));

struct EqualPair {
  const char* a;
  const char* b;
};

std::ostream& operator<<(std::ostream& os, const EqualPair& p) { return os << p.a << " == " << p.b; }

const EqualPair equal_pairs[] = {
    {"1.0.0", "1.0.0"},
    {"1.0.0", "1.0.0+build.7"},
    {"1.0.0+a", "1.0.0+b"},
    {"1.0.0-rc.1+x", "1.0.0-rc.1"},
    {"1.0.0-0a+001", "1.0.0-0a+1"},
};

class PrecedenceIgnoresBuild : public ::testing::TestWithParam<EqualPair> {};

TEST_P(PrecedenceIgnoresBuild, ComparesEqual) {
  const semver::Version a = version(GetParam().a);
  const semver::Version b = version(GetParam().b);
  EXPECT_EQ(a <=> b, std::strong_ordering::equal);
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a < b || b < a);
}

INSTANTIATE_TEST_SUITE_P(Pairs, PrecedenceIgnoresBuild, ::testing::ValuesIn(equal_pairs));

// Sorting a shuffled copy of the chain must restore it, which also checks the pairs that are
// not neighbours (1.0.0-alpha below 1.0.0-rc.1, and so on).
TEST(Precedence, SortingRestoresTheChain) {
  const char* chain[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta",
                         "1.0.0-beta",   "1.0.0-beta.2",  "1.0.0-beta.11",
                         "1.0.0-rc.1",   "1.0.0",         "1.0.1-0",
                         "1.1.0",        "2.0.0-0",       "2.0.0"};
  std::vector<semver::Version> versions;
  for (const char* text : chain) versions.push_back(version(text));
  std::vector<semver::Version> shuffled = versions;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(20240601));
  std::sort(shuffled.begin(), shuffled.end());
  std::vector<std::string> sorted_texts;
  for (const semver::Version& v : shuffled) sorted_texts.push_back(v.to_string());
  EXPECT_EQ(sorted_texts, std::vector<std::string>(std::begin(chain), std::end(chain)));
}

}  // namespace
