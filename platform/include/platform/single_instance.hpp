// The single-instance guard: the first instance of a program holds a per-user lock and listens for
// launches; a later launch hands its working directory and arguments over to it and ends with code 0
// before it opens any window.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/app.hpp"
#include "platform/plugin.hpp"

namespace platform {

// Runs on the event-loop thread of the first instance, once per launch handed over to it, before the
// launching process is told that the hand-over is done.
using ReactivationCallback =
    std::function<void(App app, std::vector<std::string> arguments, std::string working_directory)>;

// The guard as a plug-in: its check runs while the application is built. Defined by the backend.
std::unique_ptr<Plugin> single_instance_guard(ReactivationCallback callback);

}  // namespace platform
