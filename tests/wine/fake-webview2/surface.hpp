// The runtime's hosting window (Chrome_WidgetWin_0), which the runtime's client library makes in our
// process where the page is drawn: it follows the controller's bounds and visibility and shows, as
// plain text, that no page is rendered and which address the web view was sent to, so a screenshot of
// a run under Wine tells what happened. It carries the runtime's OLE drop target, which hands every drag
// to the page's scripts while AllowExternalDrop is TRUE and blocks every drag, the page's own too, while
// it is FALSE (every call logged as {"observation":"StandInDropTarget", ...}). Under it,
// from the first navigation on, lies the render window of another process (browser_window.hpp).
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
  // ICoreWebView2Controller4.put_AllowExternalDrop, which the runtime's drop targets honour.
  void set_allow_external_drop(BOOL allow) { allow_external_drop_ = allow != FALSE ? TRUE : FALSE; }
  // A window the runtime adds later in our process (after a navigation): a child of the hosting window
  // in its bottom right corner, without WM_PARENTNOTIFY, with the runtime's drop target. What was
  // made, for the log.
  JsonObject add_later_window();

  // Where a drag goes: the hosting window's middle, the browser process's window, the later window.
  enum class DragPlace { page, browser, later };
  // Another program drags a file list (paths separated by line feeds) or a text over the middle of
  // `place` and drops it, through OLE's drag loop; what happened, for the log.
  JsonObject drag(bool files, const std::wstring& payload, DragPlace place);
  // The page drags a text from one of its elements (left of the hosting window's middle) to `place`
  // and drops it there: a drag that starts inside the page.
  JsonObject page_drag(const std::wstring& text, DragPlace place);

 private:
  HWND window_ = nullptr;
  HWND window_at(DragPlace place) const;

  IUnknown* own_target_ = nullptr;  // the runtime's own drop target, registered on the surface
  BrowserWindow browser_;
  BOOL allow_external_drop_ = TRUE;  // the documented default
  HWND later_ = nullptr;
  IUnknown* later_target_ = nullptr;
  bool page_visible_ = true;
};

// Another program drags a file list or a text over `point` of the screen and drops it there, through
// OLE's drag loop; what happened, for the log.
JsonObject drag_from_another_program(bool files, const std::wstring& payload, POINT point);

// The virtual keys of every key press that reached a surface (the page), oldest first.
const std::vector<unsigned>& page_key_downs();

}  // namespace fake_webview2
