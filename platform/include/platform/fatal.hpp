// The fatal stop: an unrecoverable start-up error. Writes the message and the place in the source where
// it was raised to standard error and ends the process with exit code 101.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int fatal_exit_code = 101;

// The text a fatal stop writes: the message on its own line, then the source location.
std::string fatal_text(std::string_view message, const std::source_location& where);

// Writes fatal_text() to standard error and ends the process with fatal_exit_code. On a thread run by
// run_on_dedicated_thread() it ends that thread instead, which then reports the stop to its caller.
[[noreturn]] void fatal(std::string_view message,
                        const std::source_location& where = std::source_location::current());

}  // namespace platform
