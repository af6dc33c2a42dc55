// The restriction levels of UTS #39 section 5.2 over labels of each kind of script mix, and domains
// shown in Unicode only where every label is at most Moderately Restrictive.
#include <gtest/gtest.h>

#include "url/restriction_level.hpp"
#include "url/url.hpp"

namespace {

using RL = url::RestrictionLevel;

// Turns a level into words so that a failed comparison prints "Single Script" rather than a bare
// enum value. The table test compares levels only through this text, so each level needs its own
// distinct string here; two levels that share one would compare as equal.
const char* name(RL level) {
  switch (level) {
    case RL::ascii_only: return "ASCII-Only";
    case RL::single_script: return "Single Script";
    case RL::highly_restrictive: return "Highly Restrictive";
    case RL::moderately_restrictive: return "Moderately Restrictive";
    case RL::minimally_restrictive: return "Minimally Restrictive";
  }
  // Reached for a value that none of the cases lists; it also gives the function a result on every
  // path.
  return "?";
}

// One label, without dots, and the level expected for it. Where a character after a \x escape is
// itself a hex digit, the literal is split, as in "b\xC3\xBC" "cher": joined up, the c would be
// read as part of the escape.
struct LevelCase {
  const char* label;  // UTF-8
  RL level;
  const char* what;
};

// Labels as UTS #46 leaves them (lower case, NFC), the escapes spelled out in `what`.
constexpr LevelCase level_cases[] = {
    {"example", RL::ascii_only, "ASCII"},
    {"game-2", RL::ascii_only, "ASCII with a digit and a hyphen"},
    {"b\xC3\xBC" "cher", RL::single_script, "Latin: bücher"},
    {"\xCE\xB5\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC", RL::single_script, "all Greek: ελληνικά"},
    {"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80", RL::single_script, "all Cyrillic: пример"},
    {"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80-123", RL::single_script,
     "Cyrillic with Common digits and a hyphen: пример-123"},
    {"\xE4\xB8\xAD\xE6\x96\x87", RL::single_script, "Han: 中文"},
    {"\xE3\x82\xAB\xE3\x82\xBF\xE3\x82\xAB\xE3\x83\x8A\xE6\xBC\xA2\xE5\xAD\x97", RL::single_script,
     "Katakana and Han resolve to Jpan: カタカナ漢字"},
    {"\xED\x95\x9C\xEA\xB5\xAD\xE6\xBC\xA2\xE5\xAD\x97", RL::single_script, "Hangul and Han resolve to Kore: 한국漢字"},
    {"\xE3\x81\xB2\xE3\x82\x89\xE3\x81\x8C\xE3\x81\xAA\xE3\x83\xBC", RL::single_script,
     "Hiragana with U+30FC, Common but Script_Extensions Hira Kana: ひらがなー"},
    {"abc\xCC\x81", RL::single_script, "Latin with U+0301, Inherited with Script_Extensions that include Latn"},
    {"\xCE\xB1\xCD\x82", RL::single_script, "Greek with U+0342, Inherited with Script_Extensions Grek"},
    {"abc\xCC\xB2", RL::single_script, "Latin with U+0332, Inherited with no Script_Extensions: any script's"},
    {"\xD0\xB0\xCC\xB2", RL::single_script, "Cyrillic with U+0332"},
    {"sony\xE3\x82\xBD\xE3\x83\x8B\xE3\x83\xBC\xE9\x8A\x80\xE8\xA1\x8C\xE3\x81\xB2\xE3\x82\x89", RL::highly_restrictive,
     "Latin, Katakana, Han and Hiragana: sonyソニー銀行ひら"},
    {"abc\xE3\x84\x85\xE3\x84\x86\xE4\xB8\xAD\xE6\x96\x87", RL::highly_restrictive,
     "Latin, Bopomofo and Han: abcㄅㄆ中文"},
    {"abc\xED\x95\x9C\xEA\xB5\xAD\xE6\xBC\xA2\xE5\xAD\x97", RL::highly_restrictive,
     "Latin, Hangul and Han: abc한국漢字"},
    {"abc\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A", RL::moderately_restrictive, "Latin and Arabic: abcعربي"},
    {"shop\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2", RL::moderately_restrictive, "Latin and Thai: shopไทย"},
    {"abc\xE0\xA4\x95\xE0\xA4\x96", RL::moderately_restrictive, "Latin and Devanagari: abcकख"},
    {"abc\xD5\xA1\xD5\xA2", RL::moderately_restrictive, "Latin and Armenian: abcաբ"},
    {"\xD0\xB0pple", RL::minimally_restrictive, "a Cyrillic а among Latin letters: аpple"},
    {"p\xCE\xB1ypal", RL::minimally_restrictive, "a Greek α among Latin letters: pαypal"},
    {"abc\xCD\x82", RL::minimally_restrictive, "Latin with U+0342, whose Script_Extensions is Greek only"},
    {"abc\xE1\x8E\xA0\xE1\x8E\xA1", RL::minimally_restrictive, "Latin and Cherokee, not a Recommended script"},
    {"\xED\x95\x9C\xEA\xB5\xAD\xE3\x82\xAB\xE3\x82\xBF", RL::minimally_restrictive,
     "Hangul and Katakana: no one writing system has both"},
    {"abc\xE0\xA4\x95\xE0\xB9\x84", RL::minimally_restrictive, "Latin and two other scripts: abcकไ"},
    {"\xD0\xB0\xCE\xB1", RL::minimally_restrictive, "Cyrillic and Greek: аα"},
    {"\xD8\xB9\xE0\xB9\x84", RL::minimally_restrictive, "Arabic and Thai, no Latin: عไ"},
};

// The rows come in near pairs that show where a level ends. Latin with Devanagari is Moderately
// Restrictive, but adding a Thai letter makes a second extra script and drops the label to
// Minimally Restrictive. Cyrillic or Greek beside Latin goes straight to the lowest level,
// although each is Single Script alone. Combining marks count through their Script_Extensions:
// U+0342 fits after a Greek alpha but not after abc, while U+0332 fits after either Latin or
// Cyrillic.
TEST(RestrictionLevel, EachScriptMixHasItsLevel) {
  for (const LevelCase& c : level_cases) {
    // EXPECT_STREQ compares the characters, not the pointers, and lets the loop go on after a
    // mismatch, so one run reports every wrong row.
    EXPECT_STREQ(name(url::restriction_level(c.label)), name(c.level)) << c.what;
  }
}

// A whole domain and the text a person should be shown for it. When shown is still in xn-- form,
// the row expects the Unicode form to be withheld or, for bad Punycode, not to exist.
struct DisplayCase {
  const char* domain;  // as a URL's host holds it
  const char* shown;
  const char* what;
};

// These rows tie the levels above to what is displayed. xn--shop-ehovdum decodes to a Latin and
// Thai label, Moderately Restrictive, the loosest level still shown in Unicode. xn--pple-43d
// decodes to the Cyrillic and Latin label that the first table puts at Minimally Restrictive, so
// it stays in ASCII. Its upper-case row shows that a withheld host is returned in lower case, not
// byte for byte.
constexpr DisplayCase display_cases[] = {
    {"example.com", "example.com", "ASCII"},
    {"xn--bcher-kva.example", "b\xC3\xBC" "cher.example", "Latin: bücher.example"},
    {"xn--hxargifdar.gr", "\xCE\xB5\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.gr", "all Greek"},
    {"xn---123-u4dr2awjd.xn--p1ai", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80-123.\xD1\x80\xD1\x84",
     "Cyrillic with digits, under a Cyrillic top-level domain: пример-123.рф"},
    {"xn--sony-td4c8e0owdxtk423e5pxa.jp",
     "sony\xE3\x82\xBD\xE3\x83\x8B\xE3\x83\xBC\xE9\x8A\x80\xE8\xA1\x8C\xE3\x81\xB2\xE3\x82\x89.jp",
     "Latin with Japanese"},
    {"xn--abc-269er78f016fuouc.kr", "abc\xED\x95\x9C\xEA\xB5\xAD\xE6\xBC\xA2\xE5\xAD\x97.kr", "Latin with Korean"},
    {"xn--shop-ehovdum.example", "shop\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2.example", "Latin and Thai"},
    {"xn--pple-43d.com", "xn--pple-43d.com", "a Cyrillic а among Latin letters reads as apple.com"},
    {"XN--PPLE-43D.com", "xn--pple-43d.com", "the same, as the URL parser would lower it"},
    {"xn--pypal-d9d.com", "xn--pypal-d9d.com", "a Greek α among Latin letters"},
    {"xn--bcher-kva.xn--pple-43d.com", "xn--bcher-kva.xn--pple-43d.com",
     "one look-alike label: the whole host in ASCII, the harmless label too"},
    {"www.xn--mnchen-3ya.de", "www.m\xC3\xBC" "nchen.de", "every label passes"},
    {"127.0.0.1", "127.0.0.1", "an address"},
    {"xn--a.example", "xn--a.example", "no valid Punycode: as given"},
};

// The decision is made once for the host, not label by label: xn--bcher-kva is shown as Unicode
// under .example but stays encoded beside xn--pple-43d. Changing the limit or this rule means
// revisiting both kinds of row.
TEST(DomainToDisplay, UnicodeOnlyWhereEveryLabelIsAtMostModeratelyRestrictive) {
  for (const DisplayCase& c : display_cases) {
    EXPECT_EQ(url::domain_to_display(c.domain), c.shown) << c.what << " (" << c.domain << ")";
  }
}

}  // namespace
