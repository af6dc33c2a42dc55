// Fuzzes the page bridge's request parsing and the gate behind it. The input is one request: its first
// byte picks the token it carries (the run's own, none, or a wrong one) and the origin it comes from;
// then lines give the method and address of an ipc-scheme request, and the rest is its body. The same
// bytes, after the token, are also sent as a message-channel text. Checked: exactly one answer per scheme
// request with a known status, the exact failure texts, no answer of any kind without the token, reply
// scripts whose string literal cannot be broken out of, and the token in no answer that did not echo it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "bridge_request.hpp"
#include "page_bridge.hpp"
#include "platform/assets.hpp"
#include "text_reference.hpp"

namespace platform::detail {
void fill_os_random(std::span<std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
}
std::string local_origin_address(std::string_view path) { return "asset://localhost/" + std::string(path); }
}  // namespace platform::detail

namespace {

void require(bool condition, const std::string& what) { fuzz_reference::require(condition, what.c_str()); }

struct Fixture {
  Fixture() : bridge(platform::detail::make_page_bridge(assets)) {
    const std::string script =
        bridge->runtime_script({"linux", platform::detail::LocalSchemeForm::custom_scheme, "post"});
    std::smatch found;
    require(std::regex_search(script, found, std::regex("const token = \"([0-9a-f]{64})\";")), "no token in the runtime");
    token = found[1];
  }
  platform::EmbeddedAssets assets{std::span<const platform::AssetEntry>{}};
  std::unique_ptr<platform::detail::PageBridge> bridge;
  std::string token;
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

std::string_view next_line(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  return line;
}

bool is_gate_text(std::string_view text) {
  static const std::regex form("^Command [\\s\\S]+ (not allowed by ACL|not found)$");
  return std::regex_match(text.begin(), text.end(), form);
}

// A JSON string literal that ends exactly at its closing quote, with no raw control character or line
// separator inside.
void require_sealed_literal(std::string_view literal) {
  require(literal.size() >= 2 && literal.front() == '"', "reply text is no string literal");
  for (std::size_t i = 1; i < literal.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(literal[i]);
    require(c >= 0x20, "raw control character in a reply literal");
    if (literal.substr(i, 3) == "\xE2\x80\xA8" || literal.substr(i, 3) == "\xE2\x80\xA9") {
      require(false, "raw line separator in a reply literal");
    }
    if (c == '\\') {
      ++i;
      continue;
    }
    if (c == '"') {
      require(i == literal.size() - 1, "a reply literal ends early");
      return;
    }
  }
  require(false, "a reply literal is not closed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Fixture& f = fixture();
  const std::uint8_t mode = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string_view frame_origin = (mode & 4) ? "asset://localhost" : "https://game.example";
  std::string token;
  switch (mode & 3) {
    case 0:
    case 1: token = f.token; break;
    case 2: token = f.token.substr(0, 63) + "x"; break;
    default: break;  // none
  }
  const bool has_token = token == f.token;
  // A page may echo text of its own, the token too; the bridge must never add it.
  const bool echoes_token = rest.find(f.token) != std::string_view::npos;
  const platform::detail::RequestSource source{"https://game.example", frame_origin, "main"};

  // The ipc scheme.
  std::string_view lines = rest;
  const std::string method(next_line(lines));
  const std::string address(next_line(lines));
  platform::detail::SchemeRequest request{method, address, {}, std::vector<std::uint8_t>(lines.begin(), lines.end())};
  if ((mode & 3) != 3) request.headers.emplace_back((mode & 8) ? "bridge-token" : "Bridge-Token", token);
  int answers = 0;
  f.bridge->local_schemes().at(1).handler(request, source, [&](platform::HttpResponse response) {
    ++answers;
    const std::string body(response.body.begin(), response.body.end());
    require(echoes_token || body.find(f.token) == std::string::npos, "the token is in an answer");
    std::optional<std::string> result;
    for (const auto& [name, value] : response.headers) {
      require(value.find(f.token) == std::string::npos, "the token is in a header");
      if (name == "Bridge-Result") result = value;
    }
    if (method == "OPTIONS") {
      require(response.status == 204, "a preflight is not answered with 204");
      return;
    }
    if (!has_token) {
      require(response.status == 403 && response.headers.empty() && body.empty(), "a request without the token got an answer");
      return;
    }
    switch (response.status) {
      case 200:
        require(result == "error", "the gate allowed a command");
        require(is_gate_text(body) || body.rfind("no data is waiting on channel ", 0) == 0 ||
                    body == "the channel-data fetch needs a channel id as a decimal number",
                "an unexpected failure text: " + body);
        break;
      case 400:
      case 405:
      case 413:
        require(!result && !body.empty(), "a malformed request without a reason");
        break;
      default: require(false, "an unexpected status " + std::to_string(response.status));
    }
  });
  require(answers == 1, "a scheme request got " + std::to_string(answers) + " answers");

  // The message channel: the same bytes after a token line.
  const std::string text = ((mode & 3) == 3 ? std::string() : token + "\n") + std::string(rest);
  int replies = 0;
  f.bridge->on_message(text, source, [&](std::string script) {
    ++replies;
    require(has_token, "a message without the token got a reply");
    require(echoes_token || script.find(f.token) == std::string::npos, "the token is in a reply");
    static const std::string prefix = "window.__SHELL_INTERNALS__&&window.__SHELL_INTERNALS__.reply(";
    require(script.rfind(prefix, 0) == 0, "a reply of another form");
    const std::size_t comma = script.find(",false,", prefix.size());
    require(comma != std::string::npos, "a message request was allowed");
    const std::string_view id(script.data() + prefix.size(), comma - prefix.size());
    require(!id.empty() && id.find_first_not_of("0123456789") == std::string_view::npos, "a reply id that is no number");
    require(script.size() >= 2 && script.substr(script.size() - 2) == ");", "a reply script that is not closed");
    require_sealed_literal(std::string_view(script).substr(comma + 7, script.size() - comma - 9));
  });
  require(replies <= 1, "a message got more than one reply");

  // The request name's parts are cut at the first bars.
  const platform::detail::RequestName name = platform::detail::parse_request_name(address);
  if (name.plugin) {
    require(name.group.find('|') == std::string_view::npos && name.command.find('|') == std::string_view::npos,
            "a request-name part holds a bar");
    require(address.compare(7, name.group.size(), name.group) == 0, "the group is not what follows the prefix");
  }
  return 0;
}
