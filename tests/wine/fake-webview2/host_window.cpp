/*
 * Collects what can be learned about the window a controller is created in and about its top-level
 * ancestor, and returns it as one log line for the caller to write. Making that line also updates
 * state: the parent is kept for last_host_window, and the top-level window is passed to the
 * handover watch.
 */
#include "host_window.hpp"

#include <iterator>
#include <string>

#include "call_log.hpp"
#include "handover_watch.hpp"
#include "window_icon.hpp"

namespace fake_webview2 {
namespace {

JsonObject describe(HWND window) {
  JsonObject fields;
  wchar_t title[512] = L"";
  GetWindowTextW(window, title, static_cast<int>(std::size(title)));
  RECT window_rect{};
  GetWindowRect(window, &window_rect);
  // The mask keeps the 32 style bits: in a 64-bit process a style with the top bit set, such as
  // 0x80000000, may come back sign-extended as 0xFFFFFFFF80000000 and would be logged as that
  // large number.
  fields.add("title", static_cast<const wchar_t*>(title))
      .add("window_rect", window_rect)
      .add("client_rect", client_rect(window))
      .add("dpi", GetDpiForWindow(window))
      .add("visible", IsWindowVisible(window) != FALSE)
      .add("style", static_cast<std::uint64_t>(GetWindowLongPtrW(window, GWL_STYLE) & 0xFFFFFFFF))
      .add("ex_style", static_cast<std::uint64_t>(GetWindowLongPtrW(window, GWL_EXSTYLE) & 0xFFFFFFFF));
  return fields;
}

// Asks the window procedure as the system does before a resize: the structure starts with the
// system's defaults and the procedure changes what it constrains.
JsonObject ask_min_max_info(HWND window) {
  MINMAXINFO info{};
  info.ptMaxSize = {GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
  info.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  info.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  // SendMessageW returns only after the window procedure has handled the message, so a structure
  // on this stack can be passed and read straight afterwards.
  const LRESULT result = SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  JsonObject fields;
  fields.add("result", static_cast<std::int64_t>(result))
      .add("ptMinTrackSize", info.ptMinTrackSize)
      .add("ptMaxTrackSize", info.ptMaxTrackSize);
  return fields;
}

}  // namespace

RECT client_rect(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  return rect;
}

namespace {
HWND last_host = nullptr;
}  // namespace

HWND last_host_window() { return last_host; }

JsonObject observe_host_window(HWND parent) {
  last_host = parent;
  JsonObject line = observation("HostWindow");
  const HWND top_level = GetAncestor(parent, GA_ROOT);
  remember_host_top_level(top_level);
  line.add("parent", describe(parent));
  line.add("parent_is_top_level", parent == top_level);
  // GetAncestor gives null for a handle that is not a window; the top-level fields are then left
  // out of the line.
  if (top_level != nullptr) {
    line.add("top_level", describe(top_level));
    line.add("top_level_WM_GETMINMAXINFO", ask_min_max_info(top_level));
    line.add("top_level_WM_GETICON", observe_window_icons(top_level));
  }
  line.add("system_icon_metrics", icon_metrics());
  return line;
}

}  // namespace fake_webview2
