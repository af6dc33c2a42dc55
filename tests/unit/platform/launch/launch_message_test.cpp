// The launch message between two instances: decoding every form a receiver can get, the payload a
// sender builds, the splitting of a Windows command line, and the frame used over a socket, with the
// launcher's tokens it may carry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launch/launch_message.hpp"

namespace {

using platform::detail::accepted_activation_token;
using platform::detail::decode_launch_message;
using platform::detail::encode_launch_frame;
using platform::detail::Launch;
using platform::detail::LaunchActivation;
using platform::detail::LaunchFrameReader;
using namespace std::string_literals;

// One row of the decode table. The size stands apart from the text so that a row can announce
// fewer bytes than the buffer holds, or a size beside a null pointer. An expected nullopt means
// the message is no launch at all, which differs from an empty Launch.
struct DecodeCase {
  const char* name;
  std::uintptr_t kind;
  std::optional<std::string> data;  // nullopt: a null lpData
  std::size_t size;                 // cbData
  std::optional<Launch> expected;
};

// cbData of the text itself.
DecodeCase with(const char* name, std::uintptr_t kind, std::string data, std::optional<Launch> expected) {
  // The size is read before the move: the braces of the return are evaluated left to right, so a
  // size taken there would come from a string already moved from.
  const std::size_t size = data.size();
  return {name, kind, std::move(data), size, std::move(expected)};
}

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, Decodes) {
  const DecodeCase& c = GetParam();
  // An empty string still hands over a non-null pointer with size 0, so only a row whose data is
  // nullopt exercises the null pointer.
  const void* data = c.data ? static_cast<const void*>(c.data->data()) : nullptr;
  // Both sides are optionals, so one comparison checks whether the message was accepted and what
  // it holds.
  EXPECT_EQ(decode_launch_message(c.kind, data, c.size), c.expected);
}

// Kind 1543 splits on NUL: the first field is the working directory and each NUL after it opens
// one argument, so a trailing NUL yields an empty last argument. Kind 1542 is first cut at its
// first NUL and then split on '|', which is why "C:\Work\0|x" keeps no argument. A null pointer
// gives an empty launch whatever size is announced, and a size of 7 reads just "C:\Work" out of
// the longer buffer. The names become test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    LaunchMessage, DecodeTest,
    ::testing::Values(
        with("the_18_byte_example", 1543, "C:\\Work\0app.exe\0-v"s, Launch{"C:\\Work", {"app.exe", "-v"}}),
        with("an_empty_argument", 1543, "C:\\Work\0app.exe\0\0-v"s, Launch{"C:\\Work", {"app.exe", "", "-v"}}),
        with("a_trailing_empty_argument", 1543, "C:\\Work\0app.exe\0"s, Launch{"C:\\Work", {"app.exe", ""}}),
        with("an_empty_working_directory", 1543, "\0app.exe"s, Launch{"", {"app.exe"}}),
        with("the_empty_payload", 1543, "", Launch{"", {}}),
        with("non_ascii_arguments", 1543, "C:\\Käyttäjä\0app.exe\0日本語\0😀"s,
             Launch{"C:\\Käyttäjä", {"app.exe", "日本語", "😀"}}),
        // What a sender makes of an argument holding an unpaired surrogate.
        with("an_unpaired_surrogate_as_sent", 1543, "C:\\\0app.exe\0a\xEF\xBF\xBD"s, Launch{"C:\\", {"app.exe", "a\uFFFD"}}),
        // The encoded surrogate itself (ED A0 80) is not UTF-8: each byte becomes U+FFFD.
        with("an_encoded_surrogate", 1543, "C:\\\0x\xED\xA0\x80"s, Launch{"C:\\", {"x\uFFFD\uFFFD\uFFFD"}}),
        with("invalid_utf8", 1543, "C:\\\xFF\0\xC3\0ok\x80"s, Launch{"C:\\\uFFFD", {"\uFFFD", "ok\uFFFD"}}),
        with("legacy_with_bytes_after_the_nul", 1542, "C:\\Work|app.exe|-v\0junk|more"s,
             Launch{"C:\\Work", {"app.exe", "-v"}}),
        with("legacy_without_a_nul", 1542, "C:\\Work|app.exe||"s, Launch{"C:\\Work", {"app.exe", "", ""}}),
        with("legacy_keeps_nul_free_text_whole", 1542, "C:\\Work\0|x"s, Launch{"C:\\Work", {}}),
        with("legacy_starting_with_nul", 1542, "\0C:\\Work|app.exe"s, Launch{"", {}}),
        with("an_unknown_kind", 1544, "C:\\Work\0app.exe"s, std::nullopt),
        with("kind_zero", 0, "", std::nullopt),
        DecodeCase{"a_null_lpData", 1543, std::nullopt, 18, Launch{"", {}}},
        DecodeCase{"a_null_legacy_lpData", 1542, std::nullopt, 5, Launch{"", {}}},
        DecodeCase{"cbData_shorter_than_the_buffer", 1543, "C:\\Work\0app.exe\0-v"s, 7, Launch{"C:\\Work", {}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LaunchPayload, TheExampleIsEighteenBytes) {
  const std::vector<std::string> arguments{"app.exe", "-v"};
  const std::string payload = platform::detail::encode_launch_payload("C:\\Work", arguments);
  EXPECT_EQ(payload, "C:\\Work\0app.exe\0-v"s);
  // 7 bytes of directory, a NUL, 7 of "app.exe", a NUL and 2 of "-v" make 18; no NUL closes the
  // last argument.
  EXPECT_EQ(payload.size(), 18u);
}

TEST(LaunchPayload, HoldsOneZeroBytePerArgumentAndRoundTrips) {
  // The first two rows must stay distinguishable: no arguments gives a payload without a NUL,
  // while one empty argument gives the directory followed by a single NUL.
  const std::vector<std::vector<std::string>> vectors{{}, {""}, {"", ""}, {"a b", "", "ü", "\"q\""}};
  for (const auto& arguments : vectors) {
    const std::string payload = platform::detail::encode_launch_payload("/home/ä", arguments);
    // The NUL goes in front of each argument and not after it, so the count equals the number of
    // arguments even when some of them are empty.
    EXPECT_EQ(static_cast<std::size_t>(std::count(payload.begin(), payload.end(), '\0')), arguments.size());
    // With no arguments the working directory alone comes back, and no arguments.
    EXPECT_EQ(decode_launch_message(1543, payload.data(), payload.size()), (Launch{"/home/ä", arguments}));
  }
}

// The three suffixes differ in their last letter alone, so only a comparison of the whole strings
// shows two of them swapped.
TEST(SingleInstanceNames, AppendTheSuffixesToTheIdentifier) {
  const auto names = platform::detail::single_instance_names("com.vornhaldt.talvenor");
  EXPECT_EQ(names.lock, "com.vornhaldt.talvenor-sim");
  EXPECT_EQ(names.window_class, "com.vornhaldt.talvenor-sic");
  EXPECT_EQ(names.window_title, "com.vornhaldt.talvenor-siw");
}

TEST(HandoverWarnings, AreTheExactTexts) {
  // The 1000ms is part of the fixed text, as the function takes no argument; the warning below
  // gets its time and its error number from the caller.
  EXPECT_EQ(platform::detail::handover_window_not_found_warning(),
            "single_instance detected an existing instance mutex, but the target window was not found within 1000ms");
  EXPECT_EQ(platform::detail::handover_send_failed_warning(10000, 1460),
            "single_instance failed to forward arguments to the running instance within 10000ms (error 1460)");
}

// One command line in UTF-16 and the pieces it splits into, the program first. The program follows
// simpler rules than the arguments: backslashes never escape a quote there, so "C:\dir\" in quotes
// ends at its second quote and keeps the last backslash.
struct SplitCase {
  const char* name;
  std::u16string line;
  std::vector<std::u16string> expected;
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

// Before a quote, backslashes count in pairs: three give one backslash and a literal quote, four
// give two backslashes and a quote that opens or closes a group. Without a quote after them they
// stay as they are. A doubled quote inside a group yields one quote and the group goes on, so
// a"b"" c d is the single argument ab" c d. An empty line has no pieces, whereas a leading blank
// produces an empty program.
TEST_P(SplitTest, Splits) { EXPECT_EQ(platform::detail::split_command_line(GetParam().line), GetParam().expected); }

// The examples of Microsoft's "Parsing C++ command-line arguments" and CommandLineToArgvW's rules.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, SplitTest,
    ::testing::Values(
        SplitCase{"program_only", u"app.exe", {u"app.exe"}},
        SplitCase{"blanks_separate", u"app.exe  -v\t x ", {u"app.exe", u"-v", u"x"}},
        SplitCase{"quoted_program_with_space", u"\"C:\\Program Files\\app.exe\" -v",
                  {u"C:\\Program Files\\app.exe", u"-v"}},
        SplitCase{"program_backslash_before_quote_is_no_escape", u"\"C:\\dir\\\" x", {u"C:\\dir\\", u"x"}},
        SplitCase{"program_quote_inside_unquoted_name", u"C:\\a\"b c\" d", {u"C:\\a\"b", u"c d"}},
        SplitCase{"program_unterminated_quote", u"\"C:\\a b", {u"C:\\a b"}},
        SplitCase{"argument_right_after_quoted_program", u"\"app\"x y", {u"app", u"x", u"y"}},
        SplitCase{"leading_blank_gives_empty_program", u" a b", {u"", u"a", u"b"}},
        SplitCase{"quotes_group", u"app \"a b c\" d e", {u"app", u"a b c", u"d", u"e"}},
        SplitCase{"escaped_quote_inside_quotes", u"app \"ab\\\"c\" \"\\\\\" d", {u"app", u"ab\"c", u"\\", u"d"}},
        SplitCase{"backslashes_without_quote_are_literal", u"app a\\\\\\b d\"e f\"g h", {u"app", u"a\\\\\\b", u"de fg", u"h"}},
        SplitCase{"odd_backslashes_before_quote", u"app a\\\\\\\"b c d", {u"app", u"a\\\"b", u"c", u"d"}},
        SplitCase{"even_backslashes_before_quote", u"app a\\\\\\\\\"b c\" d e", {u"app", u"a\\\\b c", u"d", u"e"}},
        SplitCase{"doubled_quote_inside_quotes", u"app a\"b\"\" c d", {u"app", u"ab\" c d"}},
        SplitCase{"empty_quoted_argument", u"app \"\" x", {u"app", u"", u"x"}},
        SplitCase{"unterminated_quote_runs_to_the_end", u"app \"a b", {u"app", u"a b"}},
        SplitCase{"non_ascii", u"app \u00e4 \"\u65e5 \u672c\"", {u"app", u"\u00e4", u"\u65e5 \u672c"}},
        SplitCase{"empty_line", u"", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LaunchFrame, CarriesThePayload) {
  // 7 + 1 + 8 + 1 + 2 = 19 bytes, the 0x13 in the length field checked below.
  const std::string payload = "/home/u\0talvenor\0-v"s;
  const std::string frame = platform::detail::encode_launch_frame(payload);
  ASSERT_EQ(frame.size(), 8 + payload.size());
  // The header is two 32-bit numbers, lowest byte first: the kind 0x0607, which is 1543, and then
  // the length of the payload without the header.
  EXPECT_EQ(frame.substr(0, 8), "\x07\x06\0\0\x13\0\0\0"s);
  // Byte by byte, as a slow peer might send it.
  LaunchFrameReader reader;
  // Stops one byte short of the end, so every prefix of the frame has to report incomplete and the
  // last byte alone completes it.
  for (std::size_t i = 0; i + 1 < frame.size(); ++i) {
    ASSERT_EQ(reader.feed(frame.substr(i, 1)), LaunchFrameReader::State::incomplete) << i;
  }
  EXPECT_EQ(reader.feed(frame.substr(frame.size() - 1)), LaunchFrameReader::State::complete);
  EXPECT_EQ(reader.launch(), (Launch{"/home/u", {"talvenor", "-v"}}));
}

// The kind and the announced length are judged from the header, before any payload has come. The
// limit is inclusive: a length of 0x100000 (1048576) leaves the reader waiting for the payload,
// and 0x100001 is refused at once. Kind 1542, which decode_launch_message accepts, is refused here
// because only the newer form travels in a frame.
TEST(LaunchFrame, RefusesWhatIsNoLaunchWithinTheLimit) {
  using State = LaunchFrameReader::State;
  const std::string good = platform::detail::encode_launch_frame("x");
  // The bytes are a std::string since the frames contain NULs; the s suffix on those literals
  // keeps the text from ending at the first one.
  struct Case {
    const char* name;
    std::string bytes;
    State expected;
  } cases[] = {
      {"another_kind", "\x06\x06\0\0\x01\0\0\0x"s, State::refused},
      {"garbage", "GET / HTTP/1.1\r\n\r\n", State::refused},
      {"over_the_limit", "\x07\x06\0\0\x01\0\x10\0"s, State::refused},
      {"at_the_limit_announced", "\x07\x06\0\0\0\0\x10\0"s, State::incomplete},
      {"bytes_after_the_payload", good + "y", State::refused},
      {"truncated_header", good.substr(0, 5), State::incomplete},
      {"truncated_payload", platform::detail::encode_launch_frame("abc").substr(0, 10), State::incomplete},
      {"empty_payload", platform::detail::encode_launch_frame(""), State::complete},
  };
  for (const Case& c : cases) {
    // A reader accumulates what it is fed, so each case needs a fresh one.
    LaunchFrameReader reader;
    EXPECT_EQ(reader.feed(c.bytes), c.expected) << c.name;
    // Until a frame is complete, and after a refusal, there is no launch to take; the empty
    // payload is the one row here that completes, with the 8 header bytes alone.
    if (c.expected != State::complete) {
      EXPECT_EQ(reader.launch(), std::nullopt) << c.name;
    }
  }
  // Completion is not final: a further byte turns a complete reader into a refused one, just as
  // the surplus byte does when it arrives in the same piece.
  LaunchFrameReader done;
  ASSERT_EQ(done.feed(good), State::complete);
  EXPECT_EQ(done.feed("z"), State::refused) << "a byte after a complete frame";
}

// The limit of 4096 counts bytes, not characters. Beyond valid UTF-8, the control characters below
// the space, DEL and U+0080 to U+009F are ruled out, while U+00A0, the next one up, passes.
TEST(ActivationToken, IsAcceptedOnlyAsShortPrintableUtf8) {
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
  } cases[] = {
      {"a launcher's id", "gnome-shell/Talvenor/1234-0-host_TIME56789", true},
      {"a uuid token", "81593cc8-85b8-4cdc-8fe9-6b7eefcf0fc0_TIME0", true},
      {"spaces, quotes and backslashes", "id with \"quotes\" and \\", true},
      {"non-ASCII", "j\u00e4tk\u00f6-\u65e5", true},
      {"a character just past the C1 controls", "no\u00a0break", true},
      {"exactly 4096 bytes", std::string(4096, 't'), true},
      {"4097 bytes", std::string(4097, 't'), false},
      {"empty", "", false},
      {"not UTF-8", "bad\xff", false},
      {"an overlong encoding", "\xc0\xaf", false},
      {"an unpaired surrogate", "\xed\xa0\x80", false},
      {"a NUL", "a\0b"s, false},
      {"a line feed", "a\nb", false},
      {"a tab", "a\tb", false},
      {"an escape", "a\x1b[0m", false},
      {"DEL", "a\x7f", false},
      {"the first C1 control", "a\u0080", false},
      {"the last C1 control", "a\u009f", false},
  };
  for (const Case& c : cases) {
    // A token is returned whole or as an empty string, never shortened or repaired, so an empty
    // result means there is no token to use.
    EXPECT_EQ(accepted_activation_token(c.text), c.accepted ? c.text : "") << c.name;
  }
}

TEST(LaunchFrame, CarriesTheTokensBeforeThePayload) {
  const std::string payload = "/home/u\0talvenor"s;
  // The two tokens come first, each closed by a NUL, then the payload as in a plain frame: 8 + 1 +
  // 12 + 1 + 16 = 38 bytes, which is the length 0x26.
  const std::string frame = encode_launch_frame(LaunchActivation{"wl-token", "x11-id_TIME5"}, payload);
  // The kind 0x10607, then the length of "wl-token\0x11-id_TIME5\0" and the payload.
  EXPECT_EQ(frame, "\x07\x06\x01\0\x26\0\0\0wl-token\0x11-id_TIME5\0/home/u\0talvenor"s);
  LaunchFrameReader reader;
  for (std::size_t i = 0; i + 1 < frame.size(); ++i) {
    ASSERT_EQ(reader.feed(frame.substr(i, 1)), LaunchFrameReader::State::incomplete) << i;
  }
  ASSERT_EQ(reader.feed(frame.substr(frame.size() - 1)), LaunchFrameReader::State::complete);
  // The reader takes the two leading fields off before it decodes the rest; otherwise "wl-token"
  // would come out as the working directory.
  EXPECT_EQ(reader.launch(), (Launch{"/home/u", {"talvenor"}}));
  EXPECT_EQ(reader.activation(), (LaunchActivation{"wl-token", "x11-id_TIME5"}));
}

TEST(LaunchFrame, WithoutATokenIsThePlainFrameAsBefore) {
  const std::string payload = "/\0talvenor"s;
  // With both tokens empty the sender falls back to the plain kind 0x607 instead of sending two
  // empty fields.
  EXPECT_EQ(encode_launch_frame(LaunchActivation{}, payload), encode_launch_frame(payload));
  // A malformed token is not sent: with nothing left the frame is the plain one too.
  EXPECT_EQ(encode_launch_frame(LaunchActivation{std::string(5000, 'x'), "bad\x01"}, payload),
            encode_launch_frame(payload));
  LaunchFrameReader reader;
  ASSERT_EQ(reader.feed(encode_launch_frame(payload)), LaunchFrameReader::State::complete);
  // A plain frame completes with an empty activation, so a receiver can ask for it whichever kind
  // arrived.
  EXPECT_EQ(reader.activation(), LaunchActivation{});
}

TEST(LaunchFrame, OneTokenAloneAndATokenNotAcceptedLeaveTheOtherAndTheLaunch) {
  const std::string payload = "/w\0talvenor\0-v"s;
  const Launch launch{"/w", {"talvenor", "-v"}};
  // Builds the frame by hand, because encode_launch_frame drops unaccepted tokens and could never
  // put them in front of the reader.
  const auto activated = [](const std::string& token, const std::string& startup_id, const std::string& rest) {
    const std::string body = token + '\0' + startup_id + '\0' + rest;
    std::string frame = "\x07\x06\x01\0"s;
    // Writes the length as four bytes, lowest first. The row with 4097 bytes has a body of 4097 +
    // 1 + 3 + 1 + 14 = 4116, or 0x1014, and so gives 14 10 00 00.
    for (int shift = 0; shift < 32; shift += 8) frame.push_back(static_cast<char>((body.size() >> shift) & 0xFF));
    return frame + body;
  };
  struct Case {
    const char* name;
    std::string frame;
    LaunchActivation expected;
  } cases[] = {
      {"the activation token alone", encode_launch_frame(LaunchActivation{"wl", ""}, payload), {"wl", ""}},
      {"the startup id alone", encode_launch_frame(LaunchActivation{"", "x11"}, payload), {"", "x11"}},
      {"one dropped by the sender", encode_launch_frame(LaunchActivation{"wl\n", "x11"}, payload), {"", "x11"}},
      // A sender of its own may send anything: the receiver drops what is not accepted.
      {"too long, received", activated(std::string(4097, 'a'), "x11", payload), {"", "x11"}},
      {"not UTF-8, received", activated("wl", "\xfe\xff", payload), {"wl", ""}},
      {"a control character, received", activated("w\x1bl", "x\x7f", payload), {"", ""}},
  };
  for (const Case& c : cases) {
    LaunchFrameReader reader;
    // A token that is not accepted must not cost the launch: the frame still completes, and just
    // that field comes back empty.
    ASSERT_EQ(reader.feed(c.frame), LaunchFrameReader::State::complete) << c.name;
    EXPECT_EQ(reader.launch(), launch) << c.name;
    EXPECT_EQ(reader.activation(), c.expected) << c.name;
  }
}

TEST(LaunchFrame, AnActivatedFrameWithoutItsTwoFieldsIsNoLaunch) {
  // Both fields need their closing NUL. The bodies hold none at all, a first field without an end,
  // and a first field followed by a second that never ends.
  for (const std::string& body : {""s, "token-only"s, "token\0startup-id-without-end"s}) {
    std::string frame = "\x07\x06\x01\0"s;
    // One byte holds the length because the longest body has 28 bytes; the upper three bytes of
    // the field are the zeros appended next.
    frame.push_back(static_cast<char>(body.size()));
    frame.append(3, '\0');
    frame += body;
    LaunchFrameReader reader;
    // Complete says only that the announced bytes have arrived. The body is judged when the launch
    // is asked for, so a caller has to check launch() even after complete.
    ASSERT_EQ(reader.feed(frame), LaunchFrameReader::State::complete) << body;
    EXPECT_EQ(reader.launch(), std::nullopt) << body;
    EXPECT_EQ(reader.activation(), LaunchActivation{}) << body;
  }
  // Both fields empty and no payload: an empty launch.
  LaunchFrameReader reader;
  ASSERT_EQ(reader.feed("\x07\x06\x01\0\x02\0\0\0\0\0"s), LaunchFrameReader::State::complete);
  // Two NULs close two empty fields, so this frame is well formed and gives a launch with no
  // directory and no arguments, not nullopt.
  EXPECT_EQ(reader.launch(), Launch{});
}

}  // namespace
