// What the engine's disk cache still has to write when the program closes. The network process keeps
// each response it may cache in memory and writes a batch to disk about a second after the batch's
// first response arrived (WebKitGTK 2.50: nothing of a page was on disk when the network process
// ended half a second after its last response, everything after one second); it ends without writing
// what is still pending, and no call of the engine's asks it to write sooner or reports that it has.
// So the close keeps the engine running until that second has passed since the last response that
// the engine may keep, within the close's bound.
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>

namespace platform::gtk {

// Notes when each of `view`'s resources has finished loading, for as long as the view exists.
void watch_cache_writes(WebKitWebView* view);

// Runs the default main context until the engine has had its time to write what the last response
// left to write, or until `deadline`, whichever comes first. Returns at once when nothing is pending.
void wait_for_cache_writes(std::chrono::steady_clock::time_point deadline);

}  // namespace platform::gtk
