// The engines on which our way of giving isolated pages shared memory was checked: the order in which
// a web process loads its extension and starts its script engine, and how it keeps the script
// engine's options, are the engine's own, not a documented promise.
#pragma once

namespace platform::gtk {

// The WebKitGTK 2.50 stable series (tested with 2.50.6 by tests/e2e/test_shared_memory.py); a stable
// series changes none of that, another series may.
constexpr bool shared_memory_checked_on(unsigned major, unsigned minor, unsigned /*micro*/) {
  return major == 2 && minor == 50;
}

}  // namespace platform::gtk
