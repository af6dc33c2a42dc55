// The page bridge as the backends use it: the `ipc` scheme and the message channel carrying requests
// to the gate and its answers back, the scripts, and the token that never leaves the page's scripts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "bridge/bridge_request.hpp"
#include "bridge/page_bridge.hpp"
#include "platform/assets.hpp"
#include "platform/log.hpp"

namespace {

using platform::HttpResponse;
using platform::detail::RequestSource;
using platform::detail::SchemeRequest;

// Where the test backend's local origin is (see test_backend.cpp).
constexpr std::string_view local_origin = "test://localhost";
// The default frame origin of the helpers below, so a test that names no origin exercises the
// remote case.
constexpr std::string_view remote_origin = "https://game.example";

// The three values surface in the scripts as `const os`, `const localProtocol` and `const post`.
// The custom scheme form is written there as `custom`.
const platform::detail::PageScriptOptions options{"linux", platform::detail::LocalSchemeForm::custom_scheme,
                                                  "window.host.post"};

// Each test gets a bridge of its own and learns its token the way a page does, by reading it out
// of the runtime script. The helpers then look for that token in whatever the bridge sends back.
struct BridgeFixture : ::testing::Test {
  BridgeFixture() {
    // The sink goes in before the bridge is made, so that messages logged during its construction
    // are checked as well.
    previous_sink = platform::log::set_sink([this](platform::log::Level, std::string_view message) {
      logged.emplace_back(message);
    });
    bridge = platform::detail::make_page_bridge(assets);
    std::smatch found;
    // The script needs a name because the match results point into it; a temporary string would be
    // gone before `found[1]` is read.
    const std::string script = bridge->runtime_script(options);
    // If the pattern does not match, the token stays empty. Searching for an empty string succeeds
    // at position 0, so the leak checks would then fail instead of passing unnoticed.
    if (std::regex_search(script, found, std::regex("const token = \"([0-9a-f]{64})\";"))) token = found[1];
  }
  ~BridgeFixture() override {
    // The sink holds a pointer to this fixture, so it has to be replaced before the fixture goes
    // away.
    platform::log::set_sink(previous_sink);
    // Nothing the bridge wrote names the token.
    for (const std::string& message : logged) EXPECT_EQ(message.find(token), std::string::npos) << message;
  }

  // Sends one request through the ipc handler and returns its answer. It relies on the handler
  // answering before it returns, and exactly once.
  HttpResponse scheme(SchemeRequest request, std::string_view frame_origin = remote_origin) {
    std::optional<HttpResponse> answer;
    // The outer two fields are the same for every request. Only the frame origin varies, and the
    // expected answers follow it.
    const RequestSource source{"https://game.example", frame_origin, "main"};
    // Index 1 is ipc, an order that TheSchemesAreTheAssetSchemeThenIpc pins down. The responder
    // writes to a local variable by reference, so it must not be kept for later.
    bridge->local_schemes().at(1).handler(request, source, [&answer](HttpResponse response) {
      EXPECT_FALSE(answer.has_value()) << "answered twice";
      answer = std::move(response);
    });
    EXPECT_TRUE(answer.has_value()) << "no answer";
    // Status 0 matches no expectation, so a missing answer shows up as a failed check rather than
    // as a read of an empty optional.
    if (!answer) return HttpResponse{0, {}, {}};
    for (const auto& [name, value] : answer->headers) EXPECT_EQ(value.find(token), std::string::npos) << name;
    EXPECT_EQ(std::string(answer->body.begin(), answer->body.end()).find(token), std::string::npos);
    return *answer;
  }

  // Sends a well-formed POST with the right token. The name goes into the address as given, so
  // percent-encoding is left for the bridge to undo.
  HttpResponse call(std::string_view encoded_name, std::string_view frame_origin = remote_origin,
                    std::string_view body = "{}") {
    return scheme(SchemeRequest{"POST", "ipc://localhost/" + std::string(encoded_name),
                                {{"Content-Type", "application/json"}, {"Bridge-Token", token}},
                                std::vector<std::uint8_t>(body.begin(), body.end())},
                  frame_origin);
  }

  // Passes text through the message channel and gathers the reply scripts. An empty result means
  // the bridge stayed silent, which is how messages without a valid token or reply id are expected
  // to end.
  std::vector<std::string> message(std::string_view text, std::string_view frame_origin = remote_origin) {
    std::vector<std::string> replies;
    bridge->on_message(text, RequestSource{"https://game.example", frame_origin, "main"},
                       [&replies](std::string script) { replies.push_back(std::move(script)); });
    for (const std::string& reply : replies) EXPECT_EQ(reply.find(token), std::string::npos);
    return replies;
  }

  platform::EmbeddedAssets assets{std::span<const platform::AssetEntry>{}};
  std::unique_ptr<platform::detail::PageBridge> bridge;
  std::string token;
  std::vector<std::string> logged;
  platform::log::Sink previous_sink;
};

// The name must match exactly here, letter case included. The text `(none)` tells an absent header
// from one that is present but empty.
std::string header(const HttpResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return "(none)";
}

std::string body(const HttpResponse& response) { return std::string(response.body.begin(), response.body.end()); }

TEST_F(BridgeFixture, TheRuntimeCarriesTheTokenAndEveryComponent) {
  // The later searches for the token mean something only if one was really found, so the test
  // stops here otherwise.
  ASSERT_EQ(token.size(), 64u);
  const std::string script = bridge->runtime_script(options);
  EXPECT_THAT(script, ::testing::HasSubstr("const os = \"linux\";"));
  EXPECT_THAT(script, ::testing::HasSubstr("const localProtocol = \"custom\";"));
  for (const char* part : {"internals.invoke = invoke;", "internals.event = ", "data-shell-drag-region",
                           "\"plugin:window|start_dragging\"", "\"plugin:window|toggle_maximize\"",
                           "\"plugin:event|listen\"", "window.ipc.postMessage"}) {
    EXPECT_THAT(script, ::testing::HasSubstr(part));
  }
  // The script is a template whose placeholders are marked with `@`, so a single one left over
  // counts as an unfilled value. A script that legitimately contained that character would fail
  // here too.
  EXPECT_EQ(script.find('@'), std::string::npos) << "a placeholder was left";
  // The other scheme form must change the protocol constant from `custom` to `http`, since pages
  // then reach the schemes through http addresses.
  const platform::detail::PageScriptOptions windows{"windows", platform::detail::LocalSchemeForm::http_localhost,
                                                    "chrome.webview.postMessage"};
  EXPECT_THAT(bridge->runtime_script(windows), ::testing::HasSubstr("const localProtocol = \"http\";"));
  const std::string message_script = bridge->message_script(options);
  EXPECT_THAT(message_script, ::testing::HasSubstr("const post = window.host.post;"));
  EXPECT_THAT(message_script, ::testing::HasSubstr("Object.freeze("));
  // The message script has to work without the token, unlike the runtime script.
  EXPECT_EQ(message_script.find(token), std::string::npos);
  // Every run has a token of its own.
  EXPECT_EQ(platform::detail::make_page_bridge(assets)->runtime_script(options).find(token), std::string::npos);
}

TEST_F(BridgeFixture, TheSchemesAreTheAssetSchemeThenIpc) {
  ASSERT_EQ(bridge->local_schemes().size(), 2u);
  EXPECT_EQ(bridge->local_schemes()[0].name, "asset");
  EXPECT_EQ(bridge->local_schemes()[1].name, "ipc");
}

TEST_F(BridgeFixture, SchemeRequestsGetTheGatesAnswers) {
  struct Case {
    const char* encoded;
    std::string_view origin;
    const char* text;
  };
  // `%3A` decodes to a colon and `%7C` to a bar, so the encoded and the plain spelling reach the
  // gate as the same name. Names with the plugin prefix are refused for both origins. Names
  // without it are refused for a remote origin, but for the local one they pass the check and end
  // as `not found`. The query and fragment are cut off before the lookup, so
  // `greet?query#fragment` is asked for as `greet`.
  const Case cases[] = {
      {"plugin%3Awindow%7Cset_title", remote_origin, "Command plugin:window|set_title not allowed by ACL"},
      {"plugin%3Awindow%7Cset_title", local_origin, "Command plugin:window|set_title not allowed by ACL"},
      {"plugin:event|listen", remote_origin, "Command plugin:event|listen not allowed by ACL"},
      {"plugin%3Anosuch%7Cthing", local_origin, "Command plugin:nosuch|thing not allowed by ACL"},
      {"plugin%3Awindow", remote_origin, "Command plugin:window not allowed by ACL"},
      {"greet", remote_origin, "Command greet not allowed by ACL"},
      {"greet?query#fragment", local_origin, "Command greet not found"},
      // Only the exact local origin is local.
      {"greet", "test://localhost:1", "Command greet not allowed by ACL"},
      {"greet", "null", "Command greet not allowed by ACL"},
      {"%E2%80%A8%22", local_origin, "Command \xE2\x80\xA8\" not found"},
      // An empty name is a name: refused by the gate as the failure table says, not as malformed.
      {"", remote_origin, "Command  not allowed by ACL"},
      {"", local_origin, "Command  not found"},
      {"?plugin:window|x", remote_origin, "Command  not allowed by ACL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoded);
    const HttpResponse answer = call(c.encoded, c.origin);
    // A refusal by the gate is still a completed exchange: the status is 200 and the Bridge-Result
    // header carries the failure.
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(header(answer, "Bridge-Result"), "error");
    // The header repeats the frame's origin, the text `null` included, because a browser compares
    // it with the origin of the document that asked.
    EXPECT_EQ(header(answer, "Access-Control-Allow-Origin"), c.origin);
    // Without this, a script of another origin could read the body but not the custom result
    // header.
    EXPECT_EQ(header(answer, "Access-Control-Expose-Headers"), "Bridge-Result");
    EXPECT_EQ(body(answer), c.text);
  }
}

TEST_F(BridgeFixture, TheChannelDataFetchIsAnsweredByTheBridge) {
  // The channel id travels as the body. The answer speaks of missing data and not of the ACL,
  // although the origin is remote and holds no grant.
  const HttpResponse answer = call("plugin%3Abridge%7Cfetch_channel_data", remote_origin, "7");
  EXPECT_EQ(header(answer, "Bridge-Result"), "error");
  EXPECT_EQ(body(answer), "no data is waiting on channel 7");
}

TEST_F(BridgeFixture, SchemeRequestsWithoutTheTokenGetNothingThePageCanRead) {
  std::string wrong = token;
  // Changing one digit keeps the length at 64 and the digits hexadecimal, so only a comparison of
  // the contents can turn it down.
  wrong[10] = wrong[10] == '0' ? '1' : '0';
  // No header, an empty value, a wrong digit, a token one character short, and the right token
  // under another header name.
  const std::vector<std::vector<std::pair<std::string, std::string>>> header_sets = {
      {}, {{"Bridge-Token", ""}}, {{"Bridge-Token", wrong}}, {{"Bridge-Token", token.substr(1)}},
      {{"X-Other", token}}};
  for (const auto& headers : header_sets) {
    // GET and PUT get the same 403 as POST, so the token is judged before the method. With the
    // token, a GET gets 405 instead.
    for (const char* method : {"POST", "GET", "PUT"}) {
      const HttpResponse answer =
          scheme(SchemeRequest{method, "ipc://localhost/plugin%3Awindow%7Cset_title", headers, {'{', '}'}});
      EXPECT_EQ(answer.status, 403);
      // With no Access-Control-Allow-Origin header, a browser does not let a page of another
      // origin read the response.
      EXPECT_TRUE(answer.headers.empty());
      EXPECT_TRUE(answer.body.empty());
    }
  }
  // Malformed and without the token: the same.
  EXPECT_EQ(scheme(SchemeRequest{"POST", "ipc://localhost/%FF", {}, {}}).status, 403);
}

TEST_F(BridgeFixture, HeaderNamesAreCaseInsensitive) {
  // An answer from the gate, and not a bare 403, shows that the lower-case header name was
  // accepted.
  const HttpResponse answer = scheme(SchemeRequest{"POST", "ipc://localhost/greet", {{"bridge-token", token}}, {}});
  EXPECT_EQ(header(answer, "Bridge-Result"), "error");
}

TEST_F(BridgeFixture, ThePreflightNamesWhatTheRuntimeSends) {
  // A browser sends the preflight without the custom headers it asks about, so this request cannot
  // carry the token and has to be answered without one.
  const HttpResponse answer = scheme(SchemeRequest{"OPTIONS", "ipc://localhost/greet", {}, {}});
  EXPECT_EQ(answer.status, 204);
  EXPECT_EQ(header(answer, "Access-Control-Allow-Origin"), remote_origin);
  EXPECT_EQ(header(answer, "Access-Control-Allow-Methods"), "POST");
  // Both headers need permission: Bridge-Token because it is a custom name, Content-Type because
  // `application/json` is not among the types a page may send unasked.
  EXPECT_EQ(header(answer, "Access-Control-Allow-Headers"), "Content-Type, Bridge-Token");
  EXPECT_EQ(header(answer, "Access-Control-Allow-Private-Network"), "true");
}

TEST_F(BridgeFixture, MalformedSchemeRequestsGetAClearStatus) {
  struct Case {
    const char* method;
    std::string url;
    std::size_t body_size;
    int status;
    const char* text;
  };
  // The limit is 16777216 bytes, so the body of `limit + 1` in the last row is 16777217 bytes, the
  // figure its text quotes.
  const std::size_t limit = platform::detail::max_bridge_request_size;
  const Case cases[] = {
      {"GET", "ipc://localhost/greet", 0, 405, "the ipc scheme takes POST requests, not GET"},
      {"POST", "ipc://elsewhere/greet", 0, 400, "the address is not of the form ipc://localhost/<request name>"},
      {"POST", "asset://localhost/greet", 0, 400, "the address is not of the form ipc://localhost/<request name>"},
      {"POST", "ipc://localhost", 0, 400, "the address is not of the form ipc://localhost/<request name>"},
      {"POST", "ipc://localhost/%FF%FE", 0, 400, "the request name is not valid UTF-8"},
      {"POST", "ipc://localhost/%ED%A0%80", 0, 400, "the request name is not valid UTF-8"},
      {"POST", "ipc://localhost/greet", limit + 1, 413,
       "the request of 16777217 bytes is larger than the bridge's limit of 16777216 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const HttpResponse answer =
        scheme(SchemeRequest{c.method, c.url, {{"Bridge-Token", token}}, std::vector<std::uint8_t>(c.body_size, 'x')});
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(body(answer), c.text);
    // The absent result header tells the page that the bridge turned the request down before the
    // gate saw it.
    EXPECT_EQ(header(answer, "Bridge-Result"), "(none)");
    // Readable by the document that asked, a frame of another origin included, so that its runtime
    // can take the request on to the message channel.
    EXPECT_EQ(header(answer, "Access-Control-Allow-Origin"), remote_origin);
  }
  // A payload right at the limit is read and answered by the gate.
  const HttpResponse at_limit = call("greet", remote_origin, std::string(limit, ' '));
  // The limit itself is still allowed; the refusal starts one byte above it.
  EXPECT_EQ(body(at_limit), "Command greet not allowed by ACL");
}

// Builds the expected script for a failed request. The leading `&&` test keeps the script harmless
// in a document that lacks the runtime, and json_string turns the text into a literal that cannot
// end early.
std::string refusal_reply(std::uint64_t id, std::string_view text) {
  return "window.__SHELL_INTERNALS__&&window.__SHELL_INTERNALS__.reply(" + std::to_string(id) + ",false," +
         platform::detail::json_string(text) + ");";
}

TEST_F(BridgeFixture, MessagesAreAnsweredThroughTheReplyScript) {
  // A message is the token, the reply id, the encoded name and the payload, split by line feeds.
  // This first expectation is written out in full so that refusal_reply is not the only witness of
  // the script's form.
  EXPECT_THAT(message(token + "\n42\nplugin%3Awindow%7Cset_title\n{\"title\":\"x\"}"),
              ::testing::ElementsAre("window.__SHELL_INTERNALS__&&window.__SHELL_INTERNALS__.reply(42,false,"
                                     "\"Command plugin:window|set_title not allowed by ACL\");"));
  // 9007199254740991 is 2^53 - 1, the largest id a JavaScript number can hold with every smaller
  // integer exact. One more is refused in the next test.
  EXPECT_THAT(message(token + "\n9007199254740991\ngreet\n{}", local_origin),
              ::testing::ElementsAre(refusal_reply(9007199254740991u, "Command greet not found")));
  // The payload may be empty, but the line feed after the name must be there.
  EXPECT_THAT(message(token + "\n1\ngreet\n", remote_origin),
              ::testing::ElementsAre(refusal_reply(1, "Command greet not allowed by ACL")));
  // An empty name goes to the gate like any other.
  EXPECT_THAT(message(token + "\n5\n\n{}"), ::testing::ElementsAre(refusal_reply(5, "Command  not allowed by ACL")));
  EXPECT_THAT(message(token + "\n6\n\n{}", local_origin), ::testing::ElementsAre(refusal_reply(6, "Command  not found")));
  // The payload may hold line feeds of its own.
  EXPECT_THAT(message(token + "\n2\nplugin%3Aevent%7Clisten\n{\n}\n"),
              ::testing::ElementsAre(refusal_reply(2, "Command plugin:event|listen not allowed by ACL")));
}

TEST_F(BridgeFixture, MessagesWithoutTheTokenOrAReplyIdGetNoAnswer) {
  std::string wrong = token;
  // The replacement is still a hexadecimal digit and always differs from the original.
  wrong[0] = wrong[0] == 'f' ? 'e' : 'f';
  // Without a usable id there is nothing to address a reply to, so silence is the only outcome: an
  // empty id, `x1`, `-1`, 2^53 and a number too large for 64 bits all end that way. The last row
  // is oversized and has a wrong token, and it gets no size complaint, because the token is
  // checked first.
  const std::string cases[] = {
      "",
      "\n1\ngreet\n{}",
      wrong + "\n1\ngreet\n{}",
      token.substr(0, 63) + "\n1\ngreet\n{}",
      token,
      token + "\n",
      token + "\n\ngreet\n{}",
      token + "\nx1\ngreet\n{}",
      token + "\n-1\ngreet\n{}",
      token + "\n9007199254740992\ngreet\n{}",
      token + "\n99999999999999999999\ngreet\n{}",
      wrong + "\n1\ngreet\n" + std::string(platform::detail::max_bridge_request_size, 'x'),
  };
  // The failure text is cut to 80 characters because one of the cases is over 16 million long.
  for (const std::string& text : cases) EXPECT_TRUE(message(text).empty()) << text.substr(0, 80);
}

TEST_F(BridgeFixture, MalformedMessagesWithTheTokenAreRefusedWithAReason) {
  struct Case {
    std::string text;
    std::string reason;
  };
  // The payload alone is exactly at the limit. The 73 bytes of token, id, name and line feeds push
  // the message to 16777289, so the limit counts the whole text here.
  const std::string huge = token + "\n5\ngreet\n" + std::string(platform::detail::max_bridge_request_size, 'x');
  // Once the token and the id can be read, a refusal can be sent back to request 5, even if the
  // name or payload is missing. In `%C3%28` the first byte announces a second one that 28 cannot
  // be.
  const Case cases[] = {
      {token + "\n5", "the message is not a bridge request"},
      {token + "\n5\ngreet", "the message is not a bridge request"},
      {token + "\n5\n%C3%28\n{}", "the request name is not valid UTF-8"},
      {huge, "the request of " + std::to_string(huge.size()) + " bytes is larger than the bridge's limit of 16777216 bytes"},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(message(c.text), ::testing::ElementsAre(refusal_reply(5, c.reason))) << c.reason;
  }
}

TEST_F(BridgeFixture, MessageAnswersComeAsDataForTheSendingDocument) {
  std::vector<platform::detail::MessageReply> replies;
  // answer_message hands over the reply as fields instead of a script, for a caller that delivers
  // it as data.
  bridge->answer_message(token + "\n12\nplugin%3Awindow%7Cset_title\n{}", RequestSource{"https://game.example", remote_origin, "main"},
                         [&replies](const platform::detail::MessageReply& reply) { replies.push_back(reply); });
  // The size is asserted first because the next lines read element 0.
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ((std::tuple{replies[0].id, replies[0].ok, replies[0].text}),
            (std::tuple{std::uint64_t{12}, false, std::string("Command plugin:window|set_title not allowed by ACL")}));
  EXPECT_EQ(platform::detail::reply_json(replies[0]),
            "{\"id\":12,\"ok\":false,\"text\":\"Command plugin:window|set_title not allowed by ACL\"}");
  // A quote, U+2028 and a line feed each have to be escaped for the text to survive as JSON, while
  // the largest id is written as a plain number.
  EXPECT_EQ(platform::detail::reply_json({9007199254740991u, true, "\"\xE2\x80\xA8\n"}),
            "{\"id\":9007199254740991,\"ok\":true,\"text\":\"\\\"\\u2028\\n\"}");
}

TEST(JsonString, EscapesWhatWouldBreakTheLiteral) {
  using platform::detail::json_string;
  EXPECT_EQ(json_string(""), "\"\"");
  EXPECT_EQ(json_string("a\"b\\c"), "\"a\\\"b\\\\c\"");
  // Line feed, carriage return and tab have short escapes. Other control characters, 0x7f among
  // them, take the four-digit form.
  EXPECT_EQ(json_string("\n\r\t\x01\x7f"), "\"\\n\\r\\t\\u0001\\u007f\"");
  // JSON allows U+2028 and U+2029 as they are, but older JavaScript engines end a line there,
  // which would break a literal inside a script.
  EXPECT_EQ(json_string("\xE2\x80\xA8\xE2\x80\xA9"), "\"\\u2028\\u2029\"");
  // Slashes, angle brackets and valid non-ASCII characters pass through unchanged.
  EXPECT_EQ(json_string("</script>\xC3\xA9"), "\"</script>\xC3\xA9\"");
  // A byte that is not valid UTF-8 becomes U+FFFD, written EF BF BD, so the result is always valid
  // text.
  EXPECT_EQ(json_string("\xFF"), "\"\xEF\xBF\xBD\"");
}

}  // namespace
