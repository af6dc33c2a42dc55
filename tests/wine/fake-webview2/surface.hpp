// The child window the stand-in puts where the runtime would draw the page: it follows the
// controller's bounds and visibility and shows, as plain text, that no page is rendered and which
// address the web view was sent to, so a screenshot of a run under Wine tells what happened.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace fake_webview2 {

class Surface {
 public:
  explicit Surface(HWND parent);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  HWND window() const { return window_; }
  void set_bounds(const RECT& bounds);
  void set_visible(bool visible);
  void show_address(std::wstring_view address);
  // Moves the surface under another parent window (put_ParentWindow).
  void set_parent(HWND parent);

 private:
  HWND window_ = nullptr;
};

}  // namespace fake_webview2
