// A one-off worker thread with a given stack reservation and a descriptive name, joined before return.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/result.hpp"

namespace platform {

enum class ThreadOutcome { finished, fatal_stop };

// Runs `work` on a new thread whose stack is `stack_reservation` bytes, reserved and not committed up
// front, and waits for it without a time limit. The error carries the operating system's code and
// description when the thread cannot be created. A fatal stop inside `work` has written its message and
// ends only that thread: the result is then ThreadOutcome::fatal_stop.
Result<ThreadOutcome> run_on_dedicated_thread(std::size_t stack_reservation, std::string_view name,
                                              std::function<void()> work);

}  // namespace platform
