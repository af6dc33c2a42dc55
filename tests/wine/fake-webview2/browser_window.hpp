// The render window of the stand-in's browser process (browser_process.cpp), seen from the stand-in in
// our process: started under the hosting window at the first navigation, as the runtime's browser
// process adds its render window there.
#pragma once

#include <windows.h>

namespace fake_webview2 {

// Where the window lies in its parent's client area: the top left quarter, so that the middle of the
// page stays the hosting window's (a drag or a click can reach either).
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
  void start(HWND parent);
  HWND window() const { return window_; }

 private:
  HANDLE process_ = nullptr;
  HWND window_ = nullptr;
  bool started_ = false;
};

}  // namespace fake_webview2
