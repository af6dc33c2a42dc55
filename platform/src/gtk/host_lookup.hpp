// The early lookup of the game's host (platform/network.hpp) on Linux: started by the backend once
// the engine's network process has been started and GTK is up (so that no start that fails at the
// display ends while the thread is inside the proxy resolver); the engine's own lookup comes some 40 ms
// later.
#pragma once

#include <string>

namespace platform::gtk {

// The address named through look_up_host_early, once; empty when none was or it was taken.
std::string take_early_lookup_address();

// Looks the host of `address` up in a thread of its own when a request for it would go direct (the
// default proxy resolver's answer, asked in that thread too); the answer itself is dropped. Returns
// whether the thread started (false for an address literal or a scheme other than http and https).
bool start_host_lookup(const std::string& address);

}  // namespace platform::gtk
