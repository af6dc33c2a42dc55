// Which request origins the Linux build counts as local: the page bridge with the WebKitGTK backend's
// own local origin (asset://localhost), asked over both transports, the ipc scheme (the origin the
// engine wrote in the Origin header) and the message channel (the sending document's origin), with a
// request name without the "plugin:" prefix. Only the asset scheme's own origin gets past the access
// check to the application, which has no commands; every lookalike is refused.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "bridge/bridge_request.hpp"
#include "bridge/page_bridge.hpp"
#include "platform/assets.hpp"

namespace {

using platform::HttpResponse;
using platform::detail::RequestSource;
using platform::detail::SchemeRequest;

constexpr std::string_view request_name = "greet";
constexpr std::string_view not_found = "Command greet not found";
constexpr std::string_view not_allowed = "Command greet not allowed by ACL";

struct Case {
  std::string_view origin;
  std::string_view text;
};

const Case cases[] = {
    {"asset://localhost", not_found},
    // Another scheme name, the bridge's own among them.
    {"ipc://localhost", not_allowed},
    {"assets://localhost", not_allowed},
    {"asse://localhost", not_allowed},
    // The asset scheme with another host, or with a port.
    {"asset://evil", not_allowed},
    {"asset://evil.localhost", not_allowed},
    {"asset://localhost.evil", not_allowed},
    {"asset://localhost.", not_allowed},
    {"asset://127.0.0.1", not_allowed},
    {"asset://localhost:1", not_allowed},
    // The form the local origin has on Windows, and plain localhost.
    {"http://asset.localhost", not_allowed},
    {"http://localhost", not_allowed},
    {"https://localhost", not_allowed},
    {"null", not_allowed},
    {"", not_allowed},
};

struct LinuxBridge : ::testing::Test {
  LinuxBridge() : bridge(platform::detail::make_page_bridge(assets)) {
    const std::string script =
        bridge->runtime_script({"linux", platform::detail::LocalSchemeForm::custom_scheme, "window.host.post"});
    std::smatch found;
    if (std::regex_search(script, found, std::regex("const token = \"([0-9a-f]{64})\";"))) token = found[1];
  }

  // The ipc scheme's answer to the request, as the page reads it (its body).
  std::string over_the_scheme(std::string_view frame_origin) {
    const SchemeRequest request{"POST", "ipc://localhost/" + std::string(request_name),
                                {{"Content-Type", "application/json"}, {"Bridge-Token", token}},
                                {'{', '}'}};
    std::optional<HttpResponse> answer;
    bridge->local_schemes().at(1).handler(request, RequestSource{"https://game.example", frame_origin, "main"},
                                          [&answer](HttpResponse response) { answer = std::move(response); });
    if (!answer) return "(no answer)";
    EXPECT_EQ(answer->status, 200);
    return std::string(answer->body.begin(), answer->body.end());
  }

  // The message channel's reply script.
  std::string over_messages(std::string_view frame_origin) {
    std::vector<std::string> replies;
    bridge->on_message(token + "\n7\n" + std::string(request_name) + "\n{}",
                       RequestSource{"https://game.example", frame_origin, "main"},
                       [&replies](std::string script) { replies.push_back(std::move(script)); });
    if (replies.size() != 1) return std::to_string(replies.size()) + " replies";
    return replies.front();
  }

  platform::EmbeddedAssets assets{std::span<const platform::AssetEntry>{}};
  std::unique_ptr<platform::detail::PageBridge> bridge;
  std::string token;
};

TEST(LinuxLocalOrigin, IsTheAssetSchemesOwnOrigin) {
  EXPECT_EQ(platform::detail::local_assets_origin(), "asset://localhost");
}

TEST_F(LinuxBridge, OnlyTheAssetSchemesOwnOriginIsLocal) {
  ASSERT_EQ(token.size(), 64u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    EXPECT_EQ(over_the_scheme(c.origin), c.text);
    EXPECT_EQ(over_messages(c.origin), platform::detail::reply_script(7, false, c.text));
  }
}

}  // namespace
