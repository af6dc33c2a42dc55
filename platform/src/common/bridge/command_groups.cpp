// The built-in command groups. Each answers the commands this platform implements; a command of the
// catalogue that it does not implement is answered as not found.
#include "command_groups.hpp"

#include <string>

#include "bridge_request.hpp"
#include "platform/window.hpp"

namespace platform::detail {
namespace {

CommandReply json(std::string body) { return CommandReply{true, std::move(body), std::nullopt}; }
CommandReply done() { return json("null"); }
CommandReply failed(const Error& error) { return CommandReply{true, {}, error.text()}; }
CommandReply not_implemented() { return CommandReply{}; }

CommandReply from_status(const Status& status) { return status ? done() : failed(status.error()); }

GroupHandler app_group(App app) {
  return [app](const GroupCall& call) {
    const Context& context = app.context();
    if (call.command == "name") return json(json_string(context.package_info.name));
    if (call.command == "version") return json(json_string(context.config.version));
    if (call.command == "identifier") return json(json_string(context.config.identifier));
    if (call.command == "exit") {
      app.exit(0);
      return done();
    }
    return not_implemented();
  };
}

GroupHandler window_group(App app) {
  return [app](const GroupCall& call) {
    const std::optional<Window> window = app.get_window(call.window);
    if (!window) return failed(Error("the requesting window `" + std::string(call.window) + "` is not open"));
    if (call.command == "show") return from_status(window->show());
    if (call.command == "hide") return from_status(window->hide());
    if (call.command == "set_focus") return from_status(window->set_focus());
    if (call.command == "minimize") return from_status(window->minimize());
    if (call.command == "maximize") return from_status(window->maximize());
    if (call.command == "title") {
      const Result<std::string> title = window->title();
      return title ? json(json_string(title.value())) : failed(title.error());
    }
    if (call.command == "is_visible") {
      const Result<bool> visible = window->is_visible();
      return visible ? json(visible.value() ? "true" : "false") : failed(visible.error());
    }
    return not_implemented();
  };
}

GroupHandler nothing_implemented() {
  return [](const GroupCall&) { return not_implemented(); };
}

}  // namespace

void register_builtin_command_groups(CommandGroups& groups, App app) {
  groups.add("path", nothing_implemented());
  groups.add("event", nothing_implemented());
  groups.add("window", window_group(app));
  groups.add("webview", nothing_implemented());
  groups.add("app", app_group(app));
  groups.add("image", nothing_implemented());
  groups.add("resources", nothing_implemented());
  groups.add("menu", nothing_implemented());
  groups.add("tray", nothing_implemented());
}

}  // namespace platform::detail
