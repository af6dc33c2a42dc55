// The platform's built-in command groups, registered when the application is built. What a page may
// call of them is decided by the access rules before any group sees a request.
#pragma once

#include "platform/app.hpp"
#include "request_gate.hpp"

namespace platform::detail {

// Registers the nine built-in groups, each initialised as it is registered, in the order of their
// permission defaults ("path", "event", "window", "webview", "app", "image", "resources", "menu", "tray").
void register_builtin_command_groups(CommandGroups& groups, App app);

}  // namespace platform::detail
