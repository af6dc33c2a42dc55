// Texts the grammar accepts, with the parts they must yield and the canonical text they print as.
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "semver/semver.hpp"

namespace {

using semver::Identifier;

// N and A let the table state the kind of each expected identifier outright, so the parser's own
// choice between number and text is what gets tested.
Identifier N(std::uint64_t n) { return Identifier::numeric(n); }
Identifier A(const char* s) { return Identifier::alphanumeric(s); }

// The text is also the expected output, so every row has to be in canonical form already.
struct ValidCase {
  const char* text;
  std::uint64_t major, minor, patch;
  std::vector<Identifier> pre_release;
  std::vector<std::string> build;
};

std::ostream& operator<<(std::ostream& os, const ValidCase& c) { return os << '"' << c.text << '"'; }

// 2^64 - 1, the largest number a field can hold; the next one up is among the rejected texts.
constexpr std::uint64_t max64 = 18446744073709551615u;

// In a pre-release, an identifier made of digits alone is a number. Build identifiers stay text,
// so "001" and "00" keep their zeros. Only the first hyphen after the core is a separator:
// "1.2.3----RC-SNAPSHOT" has four, and three of them belong to the identifier.
const ValidCase valid_cases[] = {
    {"0.0.0", 0, 0, 0, {}, {}},
    {"1.2.3", 1, 2, 3, {}, {}},
    {"10.20.30", 10, 20, 30, {}, {}},
    {"18446744073709551615.18446744073709551615.18446744073709551615", max64, max64, max64, {}, {}},
    {"1.0.0-alpha", 1, 0, 0, {A("alpha")}, {}},
    {"1.0.0-alpha.1", 1, 0, 0, {A("alpha"), N(1)}, {}},
    {"1.0.0-0.3.7", 1, 0, 0, {N(0), N(3), N(7)}, {}},
    {"1.0.0-x.7.z.92", 1, 0, 0, {A("x"), N(7), A("z"), N(92)}, {}},
    {"1.0.0-x-y-z.--", 1, 0, 0, {A("x-y-z"), A("--")}, {}},
    {"1.0.0--", 1, 0, 0, {A("-")}, {}},
    // Digits followed by a letter or hyphen make an alphanumeric identifier: leading zeros allowed.
    {"1.0.0-0a.00-.007x", 1, 0, 0, {A("0a"), A("00-"), A("007x")}, {}},
    {"1.0.0-18446744073709551615", 1, 0, 0, {N(max64)}, {}},
    {"1.0.0-RC-1.Beta", 1, 0, 0, {A("RC-1"), A("Beta")}, {}},
    {"1.0.0+20130313144700", 1, 0, 0, {}, {"20130313144700"}},
    {"1.0.0-alpha+001", 1, 0, 0, {A("alpha")}, {"001"}},
    {"1.0.0+0.00.000", 1, 0, 0, {}, {"0", "00", "000"}},
    {"1.0.0-beta+exp.sha.5114f85", 1, 0, 0, {A("beta")}, {"exp", "sha", "5114f85"}},
    {"1.0.0+21AF26D3----117B344092BD", 1, 0, 0, {}, {"21AF26D3----117B344092BD"}},
    {"1.0.0+-", 1, 0, 0, {}, {"-"}},
    {"1.2.3-a+b-c", 1, 2, 3, {A("a")}, {"b-c"}},
    {"1.2.3----RC-SNAPSHOT.12.9.1--.12+788", 1, 2, 3,
     {A("---RC-SNAPSHOT"), N(12), N(9), A("1--"), N(12)}, {"788"}},
};

class ParseValid : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ParseValid, YieldsItsPartsAndPrintsBackUnchanged) {
  const ValidCase& c = GetParam();
  const semver::ParseResult result = semver::parse(c.text);
  ASSERT_TRUE(result.ok()) << result.error().to_string();
  const semver::Version& v = result.value();
  EXPECT_EQ(v.major, c.major);
  EXPECT_EQ(v.minor, c.minor);
  EXPECT_EQ(v.patch, c.patch);
  // Must stop on a mismatch, since the loop below indexes both lists up to the expected size.
  ASSERT_EQ(v.pre_release.size(), c.pre_release.size());
  for (std::size_t i = 0; i < c.pre_release.size(); ++i) {
    // The kind needs its own check because the number 1 and the text "1" would print the same.
    EXPECT_EQ(v.pre_release[i].is_numeric(), c.pre_release[i].is_numeric()) << "identifier " << i;
    EXPECT_EQ(v.pre_release[i].to_string(), c.pre_release[i].to_string()) << "identifier " << i;
  }
  EXPECT_EQ(v.build, c.build);
  // Going back to text also catches a separator or zero lost in printing, which the checks on the
  // single parts cannot see.
  EXPECT_EQ(v.to_string(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Grammar, ParseValid, ::testing::ValuesIn(valid_cases));

// The application's own version: the text it is built with must come out as exactly 0.1.0.
TEST(PackageVersion, ZeroOneZeroHasNoPreReleaseOrBuildAndEqualsZeroOneZero) {
  const semver::ParseResult result = semver::parse("0.1.0");
  ASSERT_TRUE(result) << result.error().to_string();
  const semver::Version& v = result.value();
  EXPECT_TRUE(v.pre_release.empty());
  // Equality between versions ignores build metadata, so the comparison below would not notice
  // any; it has to be checked here.
  EXPECT_TRUE(v.build.empty());
  EXPECT_EQ(v, (semver::Version{0, 1, 0, {}, {}}));
  EXPECT_NE(v, (semver::Version{0, 1, 1, {}, {}}));
  EXPECT_EQ(v.to_string(), "0.1.0");
}

TEST(ParseResult, GivesOnlyTheKindItHolds) {
  const semver::ParseResult good = semver::parse("1.2.3");
  EXPECT_TRUE(static_cast<bool>(good));
  // The cast discards the result, as only the exception matters.
  EXPECT_THROW((void)good.error(), std::bad_variant_access);

  // The patch number is missing, so this result holds an error.
  const semver::ParseResult bad = semver::parse("1.2");
  EXPECT_FALSE(bad.ok());
  EXPECT_FALSE(static_cast<bool>(bad));
  EXPECT_THROW((void)bad.value(), std::bad_variant_access);
}

TEST(ParseResult, ValueCanBeMovedOut) {
  // The result is a temporary that is gone after this statement, so v has to be a version of its
  // own; a reference into the result would be left dangling.
  semver::Version v = semver::parse("2.0.0-rc.1+b").value();
  EXPECT_EQ(v.to_string(), "2.0.0-rc.1+b");
}

}  // namespace
