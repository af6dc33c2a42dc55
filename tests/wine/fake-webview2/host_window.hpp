// What the stand-in sees of our window when a controller is created in it: the parent window given
// to it, and that window's top-level window (title, rectangles, minimum and maximum track size as
// our window procedure answers WM_GETMINMAXINFO, DPI, the icons it answers WM_GETICON with), and the
// system's icon sizes. These are observations of our own process from inside it, logged as
// {"observation":"HostWindow", ...}.
#pragma once

#include <windows.h>

#include "json_object.hpp"

namespace fake_webview2 {

JsonObject observe_host_window(HWND parent);
// The parent window of the last controller made, or null before the first.
HWND last_host_window();

// The parent's client rectangle, for put_Bounds lines (does the web view fill the client area?).
RECT client_rect(HWND window);

}  // namespace fake_webview2
