// The parts of the web platform that the engine keeps off unless its embedder asks, and that a
// browser tab has: switched on for every web view (the reasons, and what stays off, are in the
// backend's README).
#pragma once

#include <webkit2/webkit2.h>

namespace platform::gtk {

void enable_web_platform(WebKitSettings* settings);

}  // namespace platform::gtk
