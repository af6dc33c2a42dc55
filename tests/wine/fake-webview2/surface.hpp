// The child window the stand-in puts where the runtime would draw the page: it follows the
// controller's bounds and visibility and shows, as plain text, that no page is rendered and which
// address the web view was sent to, so a screenshot of a run under Wine tells what happened. Like the
// runtime's window it has an OLE drop target of its own, which logs every call it gets
// ({"observation":"StandInDropTarget", ...}): our side is to replace it. Under it, from the first
// navigation on, lies a window of another process (browser_window.hpp), where our side cannot.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <string>
#include <string_view>
#include <vector>

#include "browser_window.hpp"
#include "json_object.hpp"

namespace fake_webview2 {

class Surface {
 public:
  explicit Surface(HWND parent);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  HWND window() const { return window_; }
  void set_bounds(const RECT& bounds);
  // The controller's IsVisible: the page's document.visibilityState follows it, and nothing else
  // (the runtime is not told when our top-level window is minimised or hidden).
  void set_visible(bool visible);
  const char* visibility_state() const;  // "visible" or "hidden"
  void show_address(std::wstring_view address);
  // Moves the surface under another parent window (put_ParentWindow).
  void set_parent(HWND parent);

  // The first navigation: the browser process puts its render window under the surface.
  void navigated();
  // ICoreWebView2Controller4.put_AllowExternalDrop, passed on to the browser process's window.
  void set_allow_external_drop(BOOL allow);
  // A window the runtime adds later in our process (a new render window after a navigation): a child of
  // the surface in its bottom right corner, without WM_PARENTNOTIFY, with the runtime's own drop
  // target. What was made, for the log.
  JsonObject add_later_window();

  // Where a drag goes: the surface's middle, the browser process's window, the later window.
  enum class DragPlace { page, browser, later };
  // Drags a file list (paths separated by line feeds) or a text over the middle of `place` and drops
  // it, through OLE's drag loop; what happened, for the log.
  JsonObject drag(bool files, const std::wstring& payload, DragPlace place);

 private:
  HWND window_ = nullptr;
  IUnknown* own_target_ = nullptr;  // the runtime's own drop target, registered on the surface
  BrowserWindow browser_;
  BOOL allow_external_drop_ = TRUE;
  HWND later_ = nullptr;
  IUnknown* later_target_ = nullptr;
  bool page_visible_ = true;
};

// The virtual keys of every key press that reached a surface (the page), oldest first.
const std::vector<unsigned>& page_key_downs();

}  // namespace fake_webview2
