// The render window of the stand-in's browser process (browser_process.cpp), seen from the stand-in in
// our process: started under the surface at the first navigation, as the runtime's browser process adds
// its windows under the host, and told the controller's AllowExternalDrop.
#pragma once

#include <windows.h>

namespace fake_webview2 {

// wParam: the new AllowExternalDrop (TRUE or FALSE).
inline constexpr UINT browser_window_allow_external_drop = WM_APP + 0x57;
// Registers the window's own drop target (sent, so that it is in place when the call returns).
inline constexpr UINT browser_window_take_drops = WM_APP + 0x58;

// Where the window lies in its parent's client area: the top left quarter, so that the middle of the
// page stays the surface's (a drag there still reaches the drop target our side puts on the surface).
inline RECT browser_window_place(const RECT& parent_client) {
  const LONG width = parent_client.right - parent_client.left;
  const LONG height = parent_client.bottom - parent_client.top;
  return RECT{parent_client.left, parent_client.top, parent_client.left + width / 2, parent_client.top + height / 4};
}

class BrowserWindow {
 public:
  BrowserWindow() = default;
  BrowserWindow(const BrowserWindow&) = delete;
  BrowserWindow& operator=(const BrowserWindow&) = delete;
  ~BrowserWindow();

  // Starts the browser process with its window under `parent` and waits until the window exists,
  // handling the messages sent to this thread meanwhile (the new child's notifications). Logged as
  // {"observation":"StandInBrowserWindow","event":"started",...}. Once only.
  void start(HWND parent, BOOL allow_external_drop);
  HWND window() const { return window_; }
  void set_allow_external_drop(BOOL allow);
  // The runtime's drop handling on its window, in place before anyone can drag onto the page. Not at
  // creation: Wine's RevokeDragDrop on another process's registered window releases that process's
  // pointer in the caller and crashes it, where Windows refuses; a window without one is refused alike
  // (RegisterDragDrop: DRAGDROP_E_INVALIDHWND) without that hazard.
  void take_drops();

 private:
  HANDLE process_ = nullptr;
  HWND window_ = nullptr;
  bool started_ = false;
};

}  // namespace fake_webview2
