// The child window the stand-in puts where the runtime would draw the page: it follows the
// controller's bounds and visibility and shows, as plain text, that no page is rendered and which
// address the web view was sent to, so a screenshot of a run under Wine tells what happened. Like the
// runtime's window it has an OLE drop target of its own, which logs every call it gets
// ({"observation":"StandInDropTarget", ...}): our side is to replace it.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <string>
#include <string_view>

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
  void set_visible(bool visible);
  void show_address(std::wstring_view address);
  // Moves the surface under another parent window (put_ParentWindow).
  void set_parent(HWND parent);

  // Drags a file list (paths separated by line feeds) or a text over the surface's middle and drops
  // it, through OLE's drag loop; what happened, for the log.
  JsonObject drag(bool files, const std::wstring& payload);

 private:
  HWND window_ = nullptr;
  IUnknown* own_target_ = nullptr;  // the runtime's own drop target, registered on the surface
};

}  // namespace fake_webview2
