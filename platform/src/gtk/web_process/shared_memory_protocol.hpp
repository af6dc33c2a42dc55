// What the program and its web process extension say to each other: the data each new web process
// is launched with (a boolean: may this process share memory), and the one notice the extension sends.
#pragma once

namespace platform::gtk::shared_memory_protocol {

// The type of the launch data, as a GVariant type string.
inline constexpr const char* launch_data_type = "b";

// Sent by a web process whose isolated window had shared memory without the extension's doing.
inline constexpr const char* engine_shares_memory = "engine-shares-memory";

}  // namespace platform::gtk::shared_memory_protocol
