// The web engine's helper processes. WebKitGTK keeps cookies and local storage in its network process,
// which commits what a page stored only once the last web context is released, and offers no call that
// reports the end of that work. An orderly exit waits for the helpers to end, so that what the page
// stored just before the window closed is on disk when the program has ended.
#pragma once

#include <chrono>

namespace platform::gtk {

// Runs the default main context (where the engine ends its processes) until every engine helper
// process started under this process has ended, or `limit` has passed. Returns whether they all ended.
bool wait_for_engine_processes(std::chrono::milliseconds limit);

// Kills every engine helper process still running under this process (one that hangs), and returns
// once they have gone (or a second has passed).
void end_engine_processes();

}  // namespace platform::gtk
