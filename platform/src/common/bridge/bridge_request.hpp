// How the page runtime's requests travel: over the `ipc` scheme (POST <ipc origin>/<percent-encoded
// request name>, the token in a header, the payload as the body) and over the message channel (one text:
// token, reply id, percent-encoded request name and payload, separated by line feeds). Reading them
// never trusts the page: every field is checked, and a malformed request is said to be so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "page_bridge.hpp"

namespace platform::detail {

inline constexpr std::string_view ipc_scheme = "ipc";
inline constexpr std::string_view token_header = "Bridge-Token";
// "ok" or "error" on every answer the gate gave; any other answer means the request did not get through.
inline constexpr std::string_view result_header = "Bridge-Result";
// The largest request (scheme body, or message text) the bridge reads.
inline constexpr std::size_t max_bridge_request_size = std::size_t{16} << 20;

// Why a request cannot be read, with the HTTP status the scheme answers it with.
struct RequestFailure {
  int status = 400;
  std::string text;
};

struct SchemeCall {
  enum class Kind { preflight, call, malformed };
  Kind kind = Kind::malformed;
  std::string token;  // as sent; empty when the header is missing
  std::string name;   // call: the decoded request name (valid UTF-8, possibly empty)
  std::string payload;
  RequestFailure failure;  // malformed
};
SchemeCall read_scheme_call(const SchemeRequest& request);

struct MessageCall {
  std::string_view token;
  std::optional<std::uint64_t> reply_id;  // none: nobody could be answered
  std::string name;
  std::string_view payload;
  std::optional<std::string> failure;  // the text the page's request fails with when malformed
};
MessageCall read_message_call(std::string_view text);

// Percent-decodes an encoded request name; fails for one that is not UTF-8. An empty name is a name
// like any other and goes to the gate.
std::optional<std::string> decode_request_name(std::string_view encoded, std::string& failure);

// A JSON string literal of `text` that is also a JavaScript string literal (U+2028 and U+2029 escaped);
// bytes that are not UTF-8 become U+FFFD.
std::string json_string(std::string_view text);

// The script that settles the message-channel request `id` in the page runtime.
std::string reply_script(std::uint64_t id, bool ok, std::string_view text);

// The same answer as a JSON text, {"id":<id>,"ok":<true|false>,"text":"<text>"}, for a backend whose
// message channel hands the answer back to the sending document as data.
std::string reply_json(const MessageReply& reply);

}  // namespace platform::detail
