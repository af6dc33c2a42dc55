// The request gate, step by step: token, request name, access check, handler.
#include "request_gate.hpp"

#include <charconv>
#include <utility>

namespace platform::detail {

RequestName parse_request_name(std::string_view name) {
  RequestName parsed;
  if (name.substr(0, plugin_prefix.size()) != plugin_prefix) return parsed;
  parsed.plugin = true;
  const std::string_view rest = name.substr(plugin_prefix.size());
  const std::size_t bar = rest.find('|');
  parsed.group = rest.substr(0, bar);
  if (bar != std::string_view::npos) {
    const std::string_view after = rest.substr(bar + 1);
    parsed.command = after.substr(0, after.find('|'));
  }
  return parsed;
}

std::string not_allowed_text(std::string_view name) { return "Command " + std::string(name) + " not allowed by ACL"; }
std::string not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

void CommandGroups::add(std::string short_name, GroupHandler handler) {
  groups_.emplace_back(std::move(short_name), std::move(handler));
}

const GroupHandler* CommandGroups::find(std::string_view short_name) const {
  for (const auto& [name, handler] : groups_) {
    if (name == short_name) return &handler;
  }
  return nullptr;
}

std::vector<std::string> CommandGroups::names() const {
  std::vector<std::string> list;
  for (const auto& group : groups_) list.push_back(group.first);
  return list;
}

std::uint64_t ChannelStore::open() {
  std::lock_guard hold(lock_);
  const std::uint64_t id = next_id_++;
  channels_.emplace(id, std::vector<std::string>{});
  return id;
}

bool ChannelStore::push(std::uint64_t id, std::string json) {
  std::lock_guard hold(lock_);
  const auto it = channels_.find(id);
  if (it == channels_.end()) return false;
  it->second.push_back(std::move(json));
  return true;
}

std::optional<std::string> ChannelStore::take(std::uint64_t id) {
  std::lock_guard hold(lock_);
  const auto it = channels_.find(id);
  if (it == channels_.end() || it->second.empty()) return std::nullopt;
  std::string data = std::move(it->second.front());
  it->second.erase(it->second.begin());
  return data;
}

void ChannelStore::close(std::uint64_t id) {
  std::lock_guard hold(lock_);
  channels_.erase(id);
}

RequestGate::RequestGate(std::string token, const AccessRules& rules, const CommandGroups& groups,
                         AppCommandHandler app_commands, ChannelStore& channels)
    : token_(std::move(token)),
      rules_(&rules),
      groups_(&groups),
      app_commands_(std::move(app_commands)),
      channels_(&channels) {}

bool RequestGate::token_matches(std::string_view token) const {
  if (token_.empty() || token.size() != token_.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < token.size(); ++i) {
    difference |= static_cast<unsigned char>(token[i] ^ token_[i]);
  }
  return difference == 0;
}

GateOutcome RequestGate::handle(const GateRequest& request) const {
  // 1. Without the per-run token the request is dropped, silently.
  if (!token_matches(request.token)) return {GateOutcome::Kind::dropped, {}};

  // 2. The request name.
  const RequestName name = parse_request_name(request.name);

  // 3. The channel-data fetch is the bridge's own and passes without the access check.
  if (request.name == channel_fetch_request) return fetch_channel_data(request.payload);

  // 4. The access check, where it applies.
  const bool check_applies =
      name.plugin || request.origin == RequestOrigin::remote || rules_->grants().has_app_manifest;
  if (check_applies &&
      !rules_->resolve_access({request.name, request.window, request.webview, request.origin})) {
    return {GateOutcome::Kind::failed, not_allowed_text(request.name)};
  }

  // 5. The handler: group commands to their group, other names to the application.
  CommandReply reply;
  if (name.plugin) {
    if (const GroupHandler* group = groups_->find(name.group)) {
      reply = (*group)(GroupCall{name.command, request.payload, request.window, request.webview});
    }
  } else if (app_commands_) {
    reply = app_commands_(CommandRequest{std::string(request.name), std::string(request.payload)});
  }
  if (!reply.found) return {GateOutcome::Kind::failed, not_found_text(request.name)};
  if (reply.error) return {GateOutcome::Kind::failed, std::move(*reply.error)};
  return {GateOutcome::Kind::ok, std::move(reply.body)};
}

GateOutcome RequestGate::fetch_channel_data(std::string_view payload) const {
  constexpr std::string_view blanks = " \t\r\n";
  const std::size_t first = payload.find_first_not_of(blanks);
  const std::string_view digits =
      first == std::string_view::npos ? std::string_view{} : payload.substr(first, payload.find_last_not_of(blanks) - first + 1);
  std::uint64_t id = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) {
    return {GateOutcome::Kind::failed, "the channel-data fetch needs a channel id as a decimal number"};
  }
  std::optional<std::string> data = channels_->take(id);
  if (!data) return {GateOutcome::Kind::failed, "no data is waiting on channel " + std::to_string(id)};
  return {GateOutcome::Kind::ok, std::move(*data)};
}

}  // namespace platform::detail
