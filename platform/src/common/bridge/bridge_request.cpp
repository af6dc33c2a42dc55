// Reading the page runtime's requests from the `ipc` scheme and the message channel.
#include "bridge_request.hpp"

#include <charconv>

#include "platform/env.hpp"
#include "text/percent_decode.hpp"

namespace platform::detail {
namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

SchemeCall malformed(SchemeCall call, int status, std::string text) {
  call.kind = SchemeCall::Kind::malformed;
  call.failure = {status, std::move(text)};
  return call;
}

// The part of "ipc://localhost/<name>[?query][#fragment]" that names the request.
std::optional<std::string_view> encoded_name_of(std::string_view url) {
  const std::string prefix = std::string(ipc_scheme) + "://localhost/";
  if (url.size() < prefix.size() || !equals_ignoring_case(url.substr(0, prefix.size()), prefix)) return std::nullopt;
  std::string_view rest = url.substr(prefix.size());
  return rest.substr(0, rest.find_first_of("?#"));
}

std::string too_large_text(std::size_t size) {
  return "the request of " + std::to_string(size) + " bytes is larger than the bridge's limit of " +
         std::to_string(max_bridge_request_size) + " bytes";
}

}  // namespace

std::optional<std::string> decode_request_name(std::string_view encoded, std::string& failure) {
  std::string name = percent_decode(encoded);
  // An empty name is still a name: the gate refuses it like any other it has no grant for.
  if (!is_valid_utf8(name)) {
    failure = "the request name is not valid UTF-8";
    return std::nullopt;
  }
  return name;
}

SchemeCall read_scheme_call(const SchemeRequest& request) {
  SchemeCall call;
  for (const auto& [name, value] : request.headers) {
    if (equals_ignoring_case(name, token_header)) {
      call.token = value;
      break;
    }
  }
  if (request.method == "OPTIONS") {
    call.kind = SchemeCall::Kind::preflight;
    return call;
  }
  if (request.method != "POST") {
    return malformed(std::move(call), 405, "the ipc scheme takes POST requests, not " + utf8_lossy(request.method));
  }
  if (request.body.size() > max_bridge_request_size) {
    return malformed(std::move(call), 413, too_large_text(request.body.size()));
  }
  const std::optional<std::string_view> encoded = encoded_name_of(request.url);
  if (!encoded) return malformed(std::move(call), 400, "the address is not of the form ipc://localhost/<request name>");
  std::string failure;
  std::optional<std::string> name = decode_request_name(*encoded, failure);
  if (!name) return malformed(std::move(call), 400, std::move(failure));
  call.kind = SchemeCall::Kind::call;
  call.name = std::move(*name);
  call.payload.assign(request.body.begin(), request.body.end());
  return call;
}

MessageCall read_message_call(std::string_view text) {
  MessageCall call;
  const std::size_t token_end = text.find('\n');
  call.token = text.substr(0, token_end);
  if (token_end == std::string_view::npos) {
    call.failure = "the message is not a bridge request";
    return call;
  }
  std::string_view rest = text.substr(token_end + 1);
  const std::size_t id_end = rest.find('\n');
  const std::string_view id_text = rest.substr(0, id_end);
  std::uint64_t id = 0;
  const auto [end, error] = std::from_chars(id_text.data(), id_text.data() + id_text.size(), id);
  // Reply ids are JavaScript safe integers, so that the page can tell them apart.
  if (!id_text.empty() && id_text.size() <= 16 && error == std::errc{} && end == id_text.data() + id_text.size() &&
      id <= 9007199254740991u) {
    call.reply_id = id;
  }
  if (text.size() > max_bridge_request_size) {
    call.failure = too_large_text(text.size());
    return call;
  }
  if (!call.reply_id || id_end == std::string_view::npos) {
    call.failure = "the message is not a bridge request";
    return call;
  }
  rest = rest.substr(id_end + 1);
  const std::size_t name_end = rest.find('\n');
  if (name_end == std::string_view::npos) {
    call.failure = "the message is not a bridge request";
    return call;
  }
  std::string failure;
  std::optional<std::string> name = decode_request_name(rest.substr(0, name_end), failure);
  if (!name) {
    call.failure = std::move(failure);
    return call;
  }
  call.name = std::move(*name);
  call.payload = rest.substr(name_end + 1);
  return call;
}

std::string json_string(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  const std::string valid = is_valid_utf8(text) ? std::string(text) : utf8_lossy(text);
  std::string literal;
  literal.reserve(valid.size() + 2);
  literal.push_back('"');
  for (std::size_t i = 0; i < valid.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(valid[i]);
    switch (c) {
      case '"': literal += "\\\""; break;
      case '\\': literal += "\\\\"; break;
      case '\n': literal += "\\n"; break;
      case '\r': literal += "\\r"; break;
      case '\t': literal += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          literal += "\\u00";
          literal.push_back(hex[c >> 4]);
          literal.push_back(hex[c & 0x0F]);
        } else if (c == 0xE2 && i + 2 < valid.size() && static_cast<unsigned char>(valid[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(valid[i + 2]) == 0xA8 || static_cast<unsigned char>(valid[i + 2]) == 0xA9)) {
          // U+2028 and U+2029 end a line in older JavaScript string literals.
          literal += static_cast<unsigned char>(valid[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          i += 2;
        } else {
          literal.push_back(static_cast<char>(c));
        }
    }
  }
  literal.push_back('"');
  return literal;
}

std::string reply_script(std::uint64_t id, bool ok, std::string_view text) {
  return "window.__SHELL_INTERNALS__&&window.__SHELL_INTERNALS__.reply(" + std::to_string(id) + "," +
         (ok ? "true" : "false") + "," + json_string(text) + ");";
}

std::string reply_json(const MessageReply& reply) {
  return "{\"id\":" + std::to_string(reply.id) + ",\"ok\":" + (reply.ok ? "true" : "false") + ",\"text\":" +
         json_string(reply.text) + "}";
}

}  // namespace platform::detail
