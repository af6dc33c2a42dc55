// What the stand-in sees of the icons our top-level window carries: the icon the window answers to
// WM_GETICON, read back through GetIconInfo and GetDIBits, so a test can compare its pixels with the
// art the executable was built from. Part of the HostWindow observation.
#pragma once

#include <windows.h>

#include "json_object.hpp"

namespace fake_webview2 {

// {"ICON_BIG": <icon>, "ICON_SMALL": <icon>} where <icon> is null when the window has none, else
// {"width", "height", "colour_bits_per_pixel", "rgba"}: "rgba" is 8 hex digits per pixel (red, green,
// blue, alpha), rows top to bottom, read as a 32-bit top-down DIB; null for a monochrome icon.
JsonObject observe_window_icons(HWND window);

// The system's icon sizes (GetSystemMetrics): {"SM_CXICON", "SM_CYICON", "SM_CXSMICON", "SM_CYSMICON"}.
JsonObject icon_metrics();

}  // namespace fake_webview2
