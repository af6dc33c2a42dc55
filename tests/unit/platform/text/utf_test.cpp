// Conversions between the operating system's text forms and UTF-8.
#include <gtest/gtest.h>

#include "platform/env.hpp"

namespace {

// Checks platform's UTF-16 and UTF-8 conversions by exact output. Each Utf16Case row feeds one
// input to both the strict and the lossy conversion, and each Utf8Case row feeds one to the
// validator and the lossy repair, so the two answers for an input are pinned side by side.
// Conversion back to UTF-16 is checked by two direct calls outside the tables.
struct Utf16Case {
  const char* what;
  std::u16string input;
  // nullopt means the conversion refused; empty input succeeds with "", so the two must stay
  // distinct.
  std::optional<std::string> strict;
  std::string lossy;
};

class Utf16ToUtf8 : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16ToUtf8, StrictRefusesUnpairedSurrogatesAndLossyReplacesThem) {
  const Utf16Case& c = GetParam();
  EXPECT_EQ(platform::utf16_to_utf8_strict(c.input), c.strict) << c.what;
  EXPECT_EQ(platform::utf16_to_utf8_lossy(c.input), c.lossy) << c.what;
}

// Only the unpaired unit becomes U+FFFD (EF BF BD). In D83C D83C DFAE the first unit is replaced,
// and the other two still pair up as U+1F3AE.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16ToUtf8,
    ::testing::Values(
        Utf16Case{"ascii address", u"https://example.com/", "https://example.com/", "https://example.com/"},
        Utf16Case{"empty", u"", "", ""},
        Utf16Case{"two- and three-byte forms", u"\u00e9\u4e16", "\xc3\xa9\xe4\xb8\x96", "\xc3\xa9\xe4\xb8\x96"},
        Utf16Case{"surrogate pair", u"\U0001F3AE", "\xf0\x9f\x8e\xae", "\xf0\x9f\x8e\xae"},
        Utf16Case{"lone high surrogate at the end", std::u16string(u"https://a/") + char16_t(0xD83C), std::nullopt,
                  "https://a/\xef\xbf\xbd"},
        Utf16Case{"lone low surrogate", std::u16string(1, char16_t(0xDF2E)) + u"x", std::nullopt, "\xef\xbf\xbdx"},
        Utf16Case{"high surrogate followed by a non-surrogate", std::u16string(1, char16_t(0xD83C)) + u"a",
                  std::nullopt, "\xef\xbf\xbd" "a"},
        Utf16Case{"two high surrogates then a low one", std::u16string{char16_t(0xD83C), char16_t(0xD83C), char16_t(0xDFAE)},
                  std::nullopt, "\xef\xbf\xbd\xf0\x9f\x8e\xae"}));

struct Utf8Case {
  const char* what;
  std::string input;
  bool valid;
  std::string lossy;
};

class Utf8Validation : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validation, FollowsTheEncodingStandardDecoder) {
  const Utf8Case& c = GetParam();
  EXPECT_EQ(platform::is_valid_utf8(c.input), c.valid) << c.what;
  EXPECT_EQ(platform::utf8_lossy(c.input), c.lossy) << c.what;
}

// The number of replacements matters: C0 can't start a sequence, so C0 AF gives two, while E4 B8
// is a valid beginning cut short and gives one.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Validation,
    ::testing::Values(Utf8Case{"ascii", "abc", true, "abc"},
                      Utf8Case{"four-byte form", "\xf0\x9f\x8e\xae", true, "\xf0\x9f\x8e\xae"},
                      Utf8Case{"stray continuation byte", "a\x80z", false, "a\xef\xbf\xbdz"},
                      Utf8Case{"overlong form", "\xc0\xaf", false, "\xef\xbf\xbd\xef\xbf\xbd"},
                      Utf8Case{"encoded surrogate", "\xed\xa0\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
                      Utf8Case{"truncated sequence keeps the next byte", "\xe4\xb8" "a", false, "\xef\xbf\xbd" "a"},
                      Utf8Case{"Latin-1 byte", "caf\xe9", false, "caf\xef\xbf\xbd"}));

TEST(Utf8ToUtf16, RoundTripsAndReplacesInvalidBytes) {
  // The expected value lists code units, so U+1F3AE takes two entries, D83C and DFAE.
  EXPECT_EQ(platform::utf8_to_utf16("\xc3\xa9\xf0\x9f\x8e\xae"), (std::u16string{0xE9, 0xD83C, 0xDFAE}));
  EXPECT_EQ(platform::utf8_to_utf16("a\xff"), (std::u16string{u'a', 0xFFFD}));
}

}  // namespace
