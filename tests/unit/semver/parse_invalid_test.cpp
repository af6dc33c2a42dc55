// Texts the grammar rejects: each must fail at the right byte with a reason that says what went wrong.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "semver/semver.hpp"

namespace {

using namespace std::string_view_literals;

// The position is a byte offset from 0. The reason is only the beginning of the expected text, so
// a row can leave out the list of what was expected. The text is a string_view so that it can
// contain a zero byte.
struct InvalidCase {
  std::string_view text;
  std::size_t position;
  std::string_view reason_start;
};

// The byte count reveals what the quoted text hides, such as a zero byte at the end.
std::ostream& operator<<(std::ostream& os, const InvalidCase& c) {
  return os << '"' << c.text << "\" (" << c.text.size() << " bytes)";
}

// Which byte is reported depends on the fault. An unexpected character is reported where it
// stands: the "x" of "1.23x.4" is at 4. A text that ends too soon gives its length, so "1.2" gives
// 3. A leading zero or a number that is too large gives the first digit of that number, and an
// empty identifier the place where it should have begun. The row with "\0" needs its sv suffix: as
// a plain C string it would end before the zero byte and be the valid "1.2.3".
const InvalidCase invalid_cases[] = {
    // Version core
    {"", 0, "unexpected end of text at position 0 in major version, expected a digit"},
    {"1", 1, "unexpected end of text at position 1 in major version, expected a digit or '.'"},
    {"1.2", 3, "unexpected end of text at position 3 in minor version, expected a digit or '.'"},
    {"1.2.", 4, "unexpected end of text at position 4 in patch version, expected a digit"},
    {"1..3", 2, "unexpected character '.' at position 2 in minor version, expected a digit"},
    {"v1.2.3", 0, "unexpected character 'v' at position 0 in major version, expected a digit"},
    {" 1.2.3", 0, "unexpected character ' ' at position 0 in major version"},
    {"-1.2.3", 0, "unexpected character '-' at position 0 in major version"},
    {"1.23x.4", 4, "unexpected character 'x' at position 4 in minor version, expected a digit or '.'"},
    {"1,2.3", 1, "unexpected character ',' at position 1 in major version"},
    {"1.2.3.4", 5,
     "unexpected character '.' at position 5 in patch version, expected a digit, '-', '+' or the end"},
    {"1.2.3 ", 5, "unexpected character ' ' at position 5 in patch version"},
    {"1.2.3\0"sv, 5, "unexpected character '\\x00' at position 5 in patch version"},
    {"1.2.3a", 5, "unexpected character 'a' at position 5 in patch version"},
    {"01.2.3", 0, "leading zero at position 0 in major version"},
    {"1.02.3", 2, "leading zero at position 2 in minor version"},
    {"1.2.00", 4, "leading zero at position 4 in patch version"},
    {"18446744073709551616.0.0", 0, "number too large at position 0 in major version, expected at most 18446744073709551615"},
    {"0.99999999999999999999.0", 2, "number too large at position 2 in minor version"},
    {"0.0.18446744073709551620", 4, "number too large at position 4 in patch version"},
    // Pre-release
    {"1.2.3-", 6, "empty identifier at position 6 in pre-release"},
    {"1.2.3-.a", 6, "empty identifier at position 6 in pre-release"},
    {"1.2.3-a..b", 8, "empty identifier at position 8 in pre-release"},
    {"1.2.3-a.", 8, "empty identifier at position 8 in pre-release"},
    {"1.2.3-+b", 6, "empty identifier at position 6 in pre-release"},
    {"1.2.3-01", 6, "leading zero at position 6 in pre-release"},
    {"1.2.3-a.00", 8, "leading zero at position 8 in pre-release"},
    {"1.2.3-18446744073709551616", 6, "number too large at position 6 in pre-release"},
    {"1.2.3-a_b", 7,
     "unexpected character '_' at position 7 in pre-release, expected [0-9A-Za-z-], '.', '+' or the end"},
    {"1.2.3-beta!", 10, "unexpected character '!' at position 10 in pre-release"},
    {"1.2.3-\xC3\xA9", 6, "unexpected character '\\xC3' at position 6 in pre-release"},
    // Build metadata
    {"1.2.3+", 6, "empty identifier at position 6 in build metadata"},
    {"1.2.3+a..b", 8, "empty identifier at position 8 in build metadata"},
    {"1.2.3-a+b.", 10, "empty identifier at position 10 in build metadata"},
    {"1.2.3+a+b", 7,
     "unexpected character '+' at position 7 in build metadata, expected [0-9A-Za-z-], '.' or the end"},
    {"1.2.3+a b", 7, "unexpected character ' ' at position 7 in build metadata"},
    {"1.2.3+a/b", 7, "unexpected character '/' at position 7 in build metadata"},
};

class ParseInvalid : public ::testing::TestWithParam<InvalidCase> {};

// Position and reason are checked separately, so a right message with a wrong offset still fails.
TEST_P(ParseInvalid, FailsWhereTheFaultIsWithItsReason) {
  const InvalidCase& c = GetParam();
  const semver::ParseResult result = semver::parse(c.text);
  // Stops here if the text was accepted, because there is then no error to read below. The message
  // may call value() since it is only built when the parse succeeded.
  ASSERT_FALSE(result.ok()) << "accepted as " << result.value().to_string();
  EXPECT_EQ(result.error().position(), c.position);
  // substr shortens the real reason to the length of the expected beginning; a reason shorter than
  // that is compared whole and fails.
  EXPECT_EQ(result.error().reason().substr(0, c.reason_start.size()), c.reason_start)
      << "full reason: " << result.error().reason();
}

INSTANTIATE_TEST_SUITE_P(Grammar, ParseInvalid, ::testing::ValuesIn(invalid_cases));

// The printed error quotes the rejected text; bytes outside printable ASCII are escaped so a
// message on standard error or in a log stays one clean line.
TEST(ParseError, PrintsTheRejectedTextAndTheReason) {
  // "1.2.3-" takes up bytes 0 to 5, so the control character is at 6. Parsing stops there, yet the
  // printed error quotes the whole text, with the newline after it as \x0A.
  const semver::ParseResult result = semver::parse("1.2.3-\x01\n");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().to_string(),
            "invalid semantic version \"1.2.3-\\x01\\x0A\": unexpected character '\\x01' at position 6 "
            "in pre-release, expected [0-9A-Za-z-], '.', '+' or the end");
}

}  // namespace
