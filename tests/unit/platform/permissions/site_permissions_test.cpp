/*
 * Checks how an address becomes the site that permissions are kept under, how a request is worded
 * for the player, and how the answers are stored and read back. An address yields an origin, which
 * is the key for the answers, and a shown form, which goes into the question. Answers are
 * remembered per origin, kind and domain, then written as text with one line each and parsed
 * again. Several tests query the parsed copy, so a mistake in either writing or reading shows up
 * as a wrong decision.
 */
#include "permissions/site_permissions.hpp"

#include <gtest/gtest.h>

namespace platform::detail {
namespace {

// The origin is the scheme, the host in its ASCII form and the port when it is not the scheme's
// default: 443 disappears from an https address, 8443 stays. Path, query and fragment are dropped,
// and a blob address takes the origin of the address inside it. Addresses without such an origin,
// file addresses among them, have no site and so nothing to keep answers under.
TEST(SitePermissions, SiteOfAnAddressKeysByOriginAndShowsTheHostInUnicodeWhereItIsSafe) {
  const struct {
    const char* address;
    const char* origin;  // nullptr: no site
    // Non-ASCII text is spelt as UTF-8 bytes. A literal is split after an escape when the next
    // letter is a hex digit: the c of "cher" would otherwise be read as part of \xBC.
    const char* shown;
  } cases[] = {
      {"https://xn--bcher-kva.example/play/?level=2#top", "https://xn--bcher-kva.example",
       "https://b\xC3\xBC" "cher.example"},
      {"https://B\xC3\x9C" "CHER.example/", "https://xn--bcher-kva.example", "https://b\xC3\xBC" "cher.example"},
      // A look-alike host (a Cyrillic "а" among Latin letters) is shown as it is spelt, in ASCII.
      {"https://xn--pple-43d.com/login", "https://xn--pple-43d.com", "https://xn--pple-43d.com"},
      {"https://\xD0\xB0pple.com/", "https://xn--pple-43d.com", "https://xn--pple-43d.com"},
      {"https://xn--hxargifdar.gr:8443/", "https://xn--hxargifdar.gr:8443",
       "https://\xCE\xB5\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.gr:8443"},
      {"http://127.0.0.1:8080/game", "http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"https://example.com:443/", "https://example.com", "https://example.com"},
      {"http://[::1]:81/", "http://[::1]:81", "http://[::1]:81"},
      {"blob:https://game.example/0b2c", "https://game.example", "https://game.example"},
      {"data:text/html,hello", nullptr, nullptr},
      {"about:blank", nullptr, nullptr},
      {"file:///home/player/game.html", nullptr, nullptr},
      {"not an address", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<Site> site = site_of(c.address);
    // Rows without a site end here, since neither string can be compared with a null expectation.
    if (c.origin == nullptr) {
      EXPECT_FALSE(site) << c.address;
      continue;
    }
    // ASSERT and not EXPECT, because the lines below dereference the optional.
    ASSERT_TRUE(site) << c.address;
    EXPECT_EQ(site->origin, c.origin) << c.address;
    EXPECT_EQ(site->shown, c.shown) << c.address;
  }
}

TEST(SitePermissions, TheQuestionNamesTheSiteAndWhatItWantsInPlainWords) {
  using Kind = PermissionKind;
  const struct {
    std::vector<Kind> kinds;
    // Empty except for two kinds: protected media puts it in brackets after the request, and
    // storage access makes it the subject of the sentence, with the player's site moved to the
    // end.
    const char* detail;
    const char* question;
  } cases[] = {
      {{Kind::notifications}, "", "https://game.example wants to show notifications."},
      {{Kind::geolocation}, "", "https://game.example wants to know your location."},
      {{Kind::microphone}, "", "https://game.example wants to use your microphone."},
      {{Kind::camera}, "", "https://game.example wants to use your camera."},
      {{Kind::microphone, Kind::camera}, "", "https://game.example wants to use your microphone and camera."},
      {{Kind::screen}, "", "https://game.example wants to see your screen."},
      {{Kind::clipboard_read}, "", "https://game.example wants to see the text and images you copied."},
      {{Kind::protected_media}, "org.w3.clearkey",
       "https://game.example wants to play protected media (org.w3.clearkey)."},
      {{Kind::storage_access}, "ads.example",
       "ads.example wants to use its cookies and saved data while you play on https://game.example."},
  };
  // Kinds asked for together are merged into one sentence, so microphone and camera share a single
  // "use your".
  for (const auto& c : cases) EXPECT_EQ(question("https://game.example", c.kinds, c.detail), c.question);
}

// What the prompt says for the page it asks about: a look-alike host reads as what it is.
TEST(SitePermissions, ThePromptNamesALookAlikeHostInAscii) {
  // Mixing scripts does not by itself force ASCII: Latin with one Greek letter stays in its xn--
  // form, whereas Latin beside Japanese is shown in Unicode.
  const struct {
    const char* address;
    const char* question;
  } cases[] = {
      {"https://xn--pple-43d.com/play", "https://xn--pple-43d.com wants to use your microphone."},
      {"https://xn--pypal-d9d.com/", "https://xn--pypal-d9d.com wants to use your microphone."},  // a Greek "α"
      {"https://xn--bcher-kva.example/", "https://b\xC3\xBC" "cher.example wants to use your microphone."},
      {"https://xn--sony-td4c8e0owdxtk423e5pxa.jp/",
       "https://sony\xE3\x82\xBD\xE3\x83\x8B\xE3\x83\xBC\xE9\x8A\x80\xE8\xA1\x8C\xE3\x81\xB2\xE3\x82\x89.jp "
       "wants to use your microphone."},
  };
  for (const auto& c : cases) {
    const std::optional<Site> site = site_of(c.address);
    ASSERT_TRUE(site) << c.address;
    // The question gets the shown form, not the origin. For the first two rows they are equal; for
    // the last two the origin would put the xn-- spelling in front of the player.
    EXPECT_EQ(question(site->shown, {PermissionKind::microphone}), c.question);
  }
}

TEST(SitePermissions, AnswersSurviveTheirTextAndAReplacedAnswerStaysOneLine) {
  SitePermissions permissions;
  permissions.remember("https://game.example", PermissionKind::notifications, "", PermissionAnswer::allow);
  permissions.remember("https://game.example", PermissionKind::microphone, "", PermissionAnswer::block);
  permissions.remember("https://game.example", PermissionKind::storage_access, "ads.example", PermissionAnswer::allow);
  // The same origin, kind and domain as the block two lines up, so it replaces that answer: four
  // calls leave three entries.
  permissions.remember("https://game.example", PermissionKind::microphone, "", PermissionAnswer::allow);

  const Result<SitePermissions> read = SitePermissions::parse(permissions.text());
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(read->entries().size(), 3u);
  EXPECT_EQ(read->answer("https://game.example", PermissionKind::notifications), PermissionAnswer::allow);
  EXPECT_EQ(read->answer("https://game.example", PermissionKind::microphone), PermissionAnswer::allow);
  EXPECT_EQ(read->answer("https://game.example", PermissionKind::storage_access, "ads.example"), PermissionAnswer::allow);
  // The domain is part of the key, so an answer given for ads.example says nothing about another
  // frame on the same site.
  EXPECT_EQ(read->answer("https://game.example", PermissionKind::storage_access, "other.example"), std::nullopt);
  EXPECT_EQ(read->answer("https://game.example", PermissionKind::camera), std::nullopt);
  EXPECT_EQ(read->answer("https://other.example", PermissionKind::notifications), std::nullopt);
}

// A request for several kinds is decided by the stored answer of each. One block settles it as
// blocked, even while another kind is unanswered; it is allowed only when each kind is; anything
// else asks the player. An answer to several kinds is stored once per kind, so blocking both and
// then allowing the camera leaves the microphone blocked, and the joint request with it.
TEST(SitePermissions, AnAnswerToARequestOfSeveralKindsIsKeptForEachAndDecidesTheNextRequests) {
  using Kind = PermissionKind;
  using Answer = PermissionAnswer;
  const std::vector<Kind> both{Kind::microphone, Kind::camera};
  const std::optional<Answer> ask = std::nullopt;
  const struct {
    const char* what;
    // The order matters because a later answer to the same kind replaces the earlier one.
    std::vector<std::pair<std::vector<Kind>, Answer>> answered;  // in the order the player answered
    std::vector<Kind> request;
    std::optional<Answer> decided;  // nothing: the player is asked
  } cases[] = {
      {"both allowed together, asked together", {{both, Answer::allow}}, both, Answer::allow},
      {"both allowed together, the microphone alone", {{both, Answer::allow}}, {Kind::microphone}, Answer::allow},
      {"both allowed together, the camera alone", {{both, Answer::allow}}, {Kind::camera}, Answer::allow},
      {"both blocked together, the camera alone", {{both, Answer::block}}, {Kind::camera}, Answer::block},
      {"both blocked together, asked together", {{both, Answer::block}}, both, Answer::block},
      {"only the microphone allowed", {{{Kind::microphone}, Answer::allow}}, both, ask},
      {"only the camera blocked", {{{Kind::camera}, Answer::block}}, both, Answer::block},
      {"one allowed, the other blocked",
       {{{Kind::microphone}, Answer::allow}, {{Kind::camera}, Answer::block}}, both, Answer::block},
      {"each allowed on its own", {{{Kind::microphone}, Answer::allow}, {{Kind::camera}, Answer::allow}}, both,
       Answer::allow},
      {"blocked together, then the camera allowed", {{both, Answer::block}, {{Kind::camera}, Answer::allow}}, both,
       Answer::block},
      {"nothing answered", {}, both, ask},
      {"another kind answered", {{{Kind::notifications}, Answer::allow}}, {Kind::camera}, ask},
  };
  for (const auto& c : cases) {
    SitePermissions permissions;
    // A fresh object per row and the overload that takes several kinds, so each row starts with no
    // answers and goes through the same path as a joint request.
    for (const auto& [kinds, answer] : c.answered) permissions.remember("https://game.example", kinds, "", answer);
    EXPECT_EQ(permissions.answer("https://game.example", c.request), c.decided) << c.what;
    // Kept for the next start as well: what the file says decides the same.
    const Result<SitePermissions> read = SitePermissions::parse(permissions.text());
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->answer("https://game.example", c.request), c.decided) << c.what;
    // The answers of one site decide nothing for another.
    EXPECT_EQ(read->answer("https://other.example", c.request), ask) << c.what;
  }
}

TEST(SitePermissions, TheFileAsAPlayerMightLeaveIt) {
  // Accepted around the entries: a line starting with #, empty lines, blanks at either end,
  // several blanks between the words, and both kinds of line ending.
  const Result<SitePermissions> read = SitePermissions::parse(
      "# my notes\r\n\n  allow   notifications https://game.example  \r\nblock geolocation http://127.0.0.1:8080\n");
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(read->answer("https://game.example", PermissionKind::notifications), PermissionAnswer::allow);
  EXPECT_EQ(read->answer("http://127.0.0.1:8080", PermissionKind::geolocation), PermissionAnswer::block);
  // An empty text parses successfully to no entries, unlike a malformed one, which is an error.
  EXPECT_TRUE(SitePermissions::parse("")->entries().empty());
}

// Parsing is all or nothing: several texts hold a well-formed line beside the bad one, and still
// no answer is taken over. The origin has to be spelt exactly as site_of gives it, so an
// upper-case host or a trailing path is an error and is not normalised. A domain must be present
// for storage-access and absent for notifications.
TEST(SitePermissions, ATextWithOneBadLineGivesNoAnswers) {
  const char* const texts[] = {
      "allow notifications https://game.example\nallow\n",                        // cut short
      "grant notifications https://game.example\n",                               // no such answer
      "allow notification https://game.example\n",                                // no such kind
      "allow notifications https://game.example/play/\n",                         // an address, not an origin
      "allow notifications https://XN--BCHER-KVA.example\n",                      // not the serialised form
      "allow notifications data:text/html,x\n",                                   // no tuple origin
      "allow notifications https://game.example extra\n",                         // a domain where none belongs
      "allow storage-access https://game.example\n",                              // the frame's domain missing
      "allow storage-access https://game.example ads.example/x\n",                // not a domain
      "allow notifications https://game.example\n\x01\x02\x03\xFF\n",             // binary junk
  };
  for (const char* text : texts) {
    EXPECT_FALSE(SitePermissions::parse(text)) << text;
  }
}

}  // namespace
}  // namespace platform::detail
