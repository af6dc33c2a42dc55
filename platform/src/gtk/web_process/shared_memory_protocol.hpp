// What the program and its web process extension say to each other: the data each new web process
// is launched with (a boolean: may this process share memory), and the two notices the extension sends.
#pragma once

namespace platform::gtk::shared_memory_protocol {

// The type of the launch data, as a GVariant type string.
inline constexpr const char* launch_data_type = "b";

// Sent to the view by a process that shares memory, for a window of it that is not cross-origin
// isolated: the process waits, running no script of the window, until the view ends it.
inline constexpr const char* window_not_isolated = "window-not-isolated";

// How long that process waits for its end before it ends itself (which the view then takes for a crash).
inline constexpr unsigned end_wait_s = 10;

// Sent by a web process whose isolated window had shared memory without the extension's doing.
inline constexpr const char* engine_shares_memory = "engine-shares-memory";

}  // namespace platform::gtk::shared_memory_protocol
