// Per-monitor DPI: the process-wide awareness set by code at start-up, and the sizes of a window
// whose client area is given in logical pixels (96 per inch) on a monitor of a given DPI.
#pragma once

#include <windows.h>

namespace platform::win32 {

inline constexpr UINT default_dpi = 96;

// Per-monitor aware (version 2 where the system has it, older forms otherwise), before any window.
void enable_per_monitor_dpi_awareness();

// The DPI of the monitor the window is on.
UINT dpi_for_window(HWND window);

// A system metric (SM_CXICON, ...) as it is at the system's DPI, whatever DPI awareness the calling
// thread has: GetSystemMetricsForDpi with GetDpiForSystem where the system has them (Windows 10
// version 1607 and later), GetSystemMetrics elsewhere.
int system_metric_at_system_dpi(int index);

// Logical pixels to physical pixels at `dpi`, rounded to the nearest pixel.
int to_physical(double logical, UINT dpi);

// The outer size of a window with these styles whose client area is `client_width` x `client_height`
// physical pixels, with the frame measured at `dpi`.
SIZE window_size_for_client(int client_width, int client_height, DWORD style, DWORD ex_style, UINT dpi);

}  // namespace platform::win32
