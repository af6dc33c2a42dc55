/*
 * Checks the HTML pages shown in place of a page that failed to load or stopped, and the pauses
 * between automatic retries. Text from outside, the address and the reason, goes through the
 * escaping and then into the page, where the button also carries the address in an attribute. The
 * pause tests stand apart from the HTML and only follow the sequence of seconds.
 */
#include "recovery/shell_pages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recovery/retry_pause.hpp"

namespace platform::detail {
namespace {

struct EscapeCase {
  const char* text;
  const char* escaped;
};

class EscapeHtmlTest : public ::testing::TestWithParam<EscapeCase> {};

// The five are &, <, >, and both quotes; the bytes of UTF-8 text pass through unchanged.
TEST_P(EscapeHtmlTest, ReplacesTheFiveSpecialCharactersOnly) {
  EXPECT_EQ(escape_html(GetParam().text), GetParam().escaped);
}

// Existing entities are not recognised: "&amp;" becomes "&amp;amp;", so text must be escaped
// exactly once. The same row shows that the ampersand of an inserted entity is not escaped a
// second time.
INSTANTIATE_TEST_SUITE_P(Cases, EscapeHtmlTest,
                         ::testing::Values(EscapeCase{"", ""}, EscapeCase{"plain text", "plain text"},
                                           EscapeCase{"a&b", "a&amp;b"}, EscapeCase{"<script>", "&lt;script&gt;"},
                                           EscapeCase{"\"quoted\" 'single'", "&quot;quoted&quot; &#39;single&#39;"},
                                           EscapeCase{"&amp;", "&amp;amp;"},
                                           EscapeCase{"h\xC3\xA9llo \xE2\x80\x94", "h\xC3\xA9llo \xE2\x80\x94"}));

// An address or a reason from outside is text on the page, never markup, and the button carries the
// address as a whole attribute value.
TEST(ShellPagesTest, AddressesAndReasonsFromOutsideAreEscaped) {
  // Holds all five special characters, and its "> would close the attribute and the tag if it were
  // copied as it is.
  const std::string address = "http://127.0.0.1/\"><script>alert(1)</script>?a=1&b='2'";
  const std::string reason = "<b>refused</b>";
  for (const std::string& html :
       {failed_load_html(address, LoadFailure::unreachable, reason, true), stopped_page_html(address)}) {
    EXPECT_EQ(html.find("<script>"), std::string::npos) << html;
    EXPECT_EQ(html.find("<b>"), std::string::npos) << html;
    // Searching for the attribute up to its closing quote shows that the whole address is one
    // value, not merely that the tags are gone.
    EXPECT_NE(html.find("data-address=\"http://127.0.0.1/&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;?a=1&amp;b=&#39;2&#39;\""),
              std::string::npos)
        << html;
  }
}

TEST(ShellPagesTest, TheFailedLoadPageSaysWhatWentWrongAndOffersTryAgain) {
  const std::string html =
      failed_load_html("http://example.test/play/", LoadFailure::unreachable, "Connection refused", true);
  EXPECT_NE(html.find("http://example.test/play/"), std::string::npos);
  EXPECT_NE(html.find("Connection refused"), std::string::npos);
  EXPECT_NE(html.find(">Try again</button>"), std::string::npos);
  EXPECT_NE(html.find("tried again by itself"), std::string::npos);
  // The last argument decides whether the page promises another automatic try; with false the
  // sentence is absent, and an empty reason is allowed.
  const std::string untrusted = failed_load_html("https://example.test/", LoadFailure::untrusted_connection, "", false);
  EXPECT_EQ(untrusted.find("tried again by itself"), std::string::npos);
  EXPECT_NE(untrusted.find("certificate"), std::string::npos);
}

TEST(ShellPagesTest, TheStoppedPageSaysTheGameStoppedAndOffersReload) {
  const std::string html = stopped_page_html("http://example.test/play/");
  EXPECT_NE(html.find("The game stopped"), std::string::npos);
  EXPECT_NE(html.find(">Reload</button>"), std::string::npos);
}

TEST(RetryPauseTest, TwoSecondsFirstThenDoubledUpToAMinute) {
  // Starts from the constant and feeds each pause back in, as the function knows nothing but the
  // previous one. 32 doubled would be 64 and is capped at 60, and 60 stays 60.
  std::vector<unsigned> pauses{first_retry_pause_s};
  while (pauses.size() < 9) pauses.push_back(next_retry_pause_s(pauses.back()));
  EXPECT_EQ(pauses, (std::vector<unsigned>{2, 4, 8, 16, 32, 60, 60, 60, 60}));
}

}  // namespace
}  // namespace platform::detail
