// Fuzzes the page bridge's request parsing and the gate behind it. The input is one request: its first
// byte picks the token it carries (the run's own, none, or a wrong one) and the origin it comes from;
// then lines give the method and address of an ipc-scheme request, and the rest is its body. The same
// bytes, after the token, are also sent as a message-channel text. Checked: exactly one answer per scheme
// request with a known status, the exact failure texts (the gate's naming the request as it was sent),
// no answer of any kind without the token (for a message: as the first line of the text sent), reply
// scripts whose string literal cannot be broken out of, and the token in no answer except where the
// answer quotes the request's own words: a page may name a request after the token it holds, and the
// refusal then names it back, which tells the page nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge_request.hpp"
#include "bridge/page_bridge.hpp"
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

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != prefix[i]) return false;
  }
  return true;
}

// The request name a scheme request carries, decoded: the path of "ipc://localhost/<name>" before any
// query or fragment; none for an address of another form.
std::optional<std::string> scheme_request_name(std::string_view address) {
  constexpr std::string_view prefix = "ipc://localhost/";
  if (!starts_with_ignoring_case(address, prefix)) return std::nullopt;
  const std::string_view path = address.substr(prefix.size());
  return fuzz_reference::percent_decode(path.substr(0, path.find_first_of("?#")));
}

// What a message text carries, read as the bridge reads it: the token is its first line, whatever
// part of the input that line came from (in the mode without a token the input's own bytes may begin
// with the run's token and a line break, and then the message carries it).
struct SentMessage {
  bool has_token = false;
  std::optional<std::string> request_name;  // decoded: the line after the reply id
};

SentMessage read_sent_message(std::string_view text, const std::string& token) {
  SentMessage sent;
  const std::size_t token_end = text.find('\n');
  if (token_end == std::string_view::npos) return sent;
  sent.has_token = text.substr(0, token_end) == token;
  std::string_view after_token = text.substr(token_end + 1);
  next_line(after_token);  // the reply id
  const std::size_t end = after_token.find('\n');
  if (end != std::string_view::npos) sent.request_name = fuzz_reference::percent_decode(after_token.substr(0, end));
  return sent;
}

constexpr std::string_view gate_text_start = "Command ";
constexpr std::string_view gate_text_endings[] = {" not allowed by ACL", " not found"};

// Whether `text` is one of the gate's two texts for the request named `name`.
bool is_gate_text_naming(std::string_view text, const std::optional<std::string>& name) {
  if (!name) return false;
  for (std::string_view ending : gate_text_endings) {
    if (text == std::string(gate_text_start) + *name + std::string(ending)) return true;
  }
  return false;
}

// `text` with the request's own words left out where an answer may quote them: its name in the gate's
// two texts, its method in the refusal of another method. What is left is the answer's own.
std::string without_quotes_of_the_request(std::string_view text, const std::optional<std::string>& name,
                                          std::string_view method) {
  if (is_gate_text_naming(text, name)) {
    return std::string(gate_text_start) + std::string(text.substr(gate_text_start.size() + name->size()));
  }
  const std::string other_method = "the ipc scheme takes POST requests, not ";
  if (text == other_method + fuzz_reference::encode_utf8(fuzz_reference::decode_utf8(method))) return other_method;
  return std::string(text);
}

void require_no_token(std::string_view text, const std::optional<std::string>& name, std::string_view method,
                      const std::string& token, const char* what) {
  require(without_quotes_of_the_request(text, name, method).find(token) == std::string::npos, what);
}

// The gate's two texts; the empty request name is a name like any other.
bool is_gate_text(std::string_view text) {
  static const std::regex form("^Command [\\s\\S]* (not allowed by ACL|not found)$");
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

// The text a sealed reply literal stands for: the escapes that json_string writes, undone.
std::string literal_text(std::string_view literal) {
  std::string text;
  for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
    if (literal[i] != '\\') {
      text += literal[i];
      continue;
    }
    const char escape = literal[++i];
    switch (escape) {
      case 'n': text += '\n'; break;
      case 'r': text += '\r'; break;
      case 't': text += '\t'; break;
      case 'u': {
        require(i + 4 < literal.size(), "a cut \\u escape in a reply literal");
        const long code = std::stol(std::string(literal.substr(i + 1, 4)), nullptr, 16);
        text += fuzz_reference::encode_utf8({code});
        i += 4;
        break;
      }
      default: text += escape;  // the quote and the backslash stand for themselves
    }
  }
  return text;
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
  const platform::detail::RequestSource source{"https://game.example", frame_origin, "main"};

  // The ipc scheme.
  std::string_view lines = rest;
  const std::string method(next_line(lines));
  const std::string address(next_line(lines));
  platform::detail::SchemeRequest request{method, address, {}, std::vector<std::uint8_t>(lines.begin(), lines.end())};
  if ((mode & 3) != 3) request.headers.emplace_back((mode & 8) ? "bridge-token" : "Bridge-Token", token);
  const std::optional<std::string> scheme_name = scheme_request_name(address);
  int answers = 0;
  f.bridge->local_schemes().at(1).handler(request, source, [&](platform::HttpResponse response) {
    ++answers;
    const std::string body(response.body.begin(), response.body.end());
    require_no_token(body, scheme_name, method, f.token, "the token is in an answer");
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
        require(!is_gate_text(body) || is_gate_text_naming(body, scheme_name),
                "a gate text names another request: " + body);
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
  const SentMessage sent = read_sent_message(text, f.token);
  const std::optional<std::string>& message_name = sent.request_name;
  int replies = 0;
  f.bridge->on_message(text, source, [&](std::string script) {
    ++replies;
    require(sent.has_token, "a message without the token got a reply");
    static const std::string prefix = "window.__SHELL_INTERNALS__&&window.__SHELL_INTERNALS__.reply(";
    require(script.rfind(prefix, 0) == 0, "a reply of another form");
    const std::size_t comma = script.find(",false,", prefix.size());
    require(comma != std::string::npos, "a message request was allowed");
    const std::string_view id(script.data() + prefix.size(), comma - prefix.size());
    require(!id.empty() && id.find_first_not_of("0123456789") == std::string_view::npos, "a reply id that is no number");
    require(script.size() >= 2 && script.substr(script.size() - 2) == ");", "a reply script that is not closed");
    const std::string_view literal = std::string_view(script).substr(comma + 7, script.size() - comma - 9);
    require_sealed_literal(literal);
    require(script.substr(0, comma + 7).find(f.token) == std::string::npos, "the token is in a reply");
    const std::string reply_text = literal_text(literal);
    require_no_token(reply_text, message_name, {}, f.token, "the token is in a reply");
    require(!is_gate_text(reply_text) || is_gate_text_naming(reply_text, message_name),
            "a gate text names another request: " + reply_text);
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
