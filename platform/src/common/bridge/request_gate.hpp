// The request gate every page-to-shell request passes: the per-run token, the request name, the
// access check, and the handler the request goes to when it may run.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/acl.hpp"
#include "platform/app.hpp"

namespace platform::detail {

inline constexpr std::string_view plugin_prefix = "plugin:";

// The bridge's own request for the data waiting on a response channel; the payload is the channel's
// id as a decimal number. It passes the gate without the access check.
inline constexpr std::string_view channel_fetch_request = "plugin:bridge|fetch_channel_data";

struct RequestName {
  bool plugin = false;        // begins with "plugin:"
  std::string_view group;     // plugin only: after the prefix, up to the first "|"
  std::string_view command;   // plugin only: after that "|", up to the next "|" or the end; empty without "|"
};
RequestName parse_request_name(std::string_view name);

// A request whose transport has been read: what the page sent, and who sent it as the shell knows it.
struct GateRequest {
  std::string_view token;
  std::string_view name;
  std::string_view payload;  // JSON text as the page sent it
  RequestOrigin origin = RequestOrigin::remote;
  std::string_view window;   // the requesting window's label
  std::string_view webview;  // the requesting web view's label
};

struct GateOutcome {
  enum class Kind {
    dropped,  // the token did not match: nothing runs and nothing goes back to the page
    ok,       // the command ran: `body` is its result as JSON text
    failed,   // the page's request fails with the text `body`
  };
  Kind kind = Kind::dropped;
  std::string body;
};

// A call that reached one of the built-in command groups.
struct GroupCall {
  std::string_view command;
  std::string_view payload;
  std::string_view window;
  std::string_view webview;
};
using GroupHandler = std::function<CommandReply(const GroupCall&)>;

// The built-in command groups by short name ("window", "event", ...), registered when the application
// is built; read-only afterwards.
class CommandGroups {
 public:
  void add(std::string short_name, GroupHandler handler);
  const GroupHandler* find(std::string_view short_name) const;
  std::vector<std::string> names() const;  // in order of registration

 private:
  std::vector<std::pair<std::string, GroupHandler>> groups_;
};

// Data that commands leave on response channels for the page to fetch, by channel id. Safe from any
// thread.
class ChannelStore {
 public:
  std::uint64_t open();
  // Appends `json` to the channel's queue; false when the channel is not open.
  bool push(std::uint64_t id, std::string json);
  // The oldest data waiting on the channel, or none.
  std::optional<std::string> take(std::uint64_t id);
  void close(std::uint64_t id);

 private:
  std::mutex lock_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, std::vector<std::string>> channels_;
};

using AppCommandHandler = std::function<CommandReply(const CommandRequest&)>;

class RequestGate {
 public:
  // `rules`, `groups` and `channels` outlive the gate. An empty `app_commands` answers no command.
  RequestGate(std::string token, const AccessRules& rules, const CommandGroups& groups, AppCommandHandler app_commands,
              ChannelStore& channels);

  // True when `token` is the per-run token; the comparison takes the same time wherever they differ.
  bool token_matches(std::string_view token) const;

  GateOutcome handle(const GateRequest& request) const;

 private:
  GateOutcome fetch_channel_data(std::string_view payload) const;

  std::string token_;
  const AccessRules* rules_;
  const CommandGroups* groups_;
  AppCommandHandler app_commands_;
  ChannelStore* channels_;
};

// "Command " + name + " not allowed by ACL", and "Command " + name + " not found".
std::string not_allowed_text(std::string_view name);
std::string not_found_text(std::string_view name);

}  // namespace platform::detail
