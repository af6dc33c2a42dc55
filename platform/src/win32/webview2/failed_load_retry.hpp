// A main-frame load that failed for a reason that may pass (no network yet, the server down for a
// moment) is loaded again by itself: after a pause that grows with each failure, and at once when the
// network changes. The runtime's error page stays what the player sees meanwhile.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "webview2_abi.hpp"

namespace platform::win32 {

class FailedLoadRetry {
 public:
  // `host` gets the timer (WM_TIMER with timer_id); `web_view` gives the current web view, or null.
  FailedLoadRetry(HWND host, std::function<webview2::ICoreWebView2*()> web_view);
  ~FailedLoadRetry();
  FailedLoadRetry(const FailedLoadRetry&) = delete;
  FailedLoadRetry& operator=(const FailedLoadRetry&) = delete;

  static constexpr UINT_PTR timer_id = 0x7A2;

  // The shell is about to navigate to a page of its own (the stopped page, the empty document of the
  // close): that navigation's outcome is not the game's.
  void own_navigation_follows();
  void navigation_starting(webview2::ICoreWebView2NavigationStartingEventArgs& args);
  void navigation_completed(webview2::ICoreWebView2NavigationCompletedEventArgs& args);
  void network_changed();
  // The host's WM_TIMER for timer_id.
  void timer();
  // The web view was let go of: a retry due for its page is dropped.
  void web_view_replaced();
  // The window is closing: nothing is loaded again from now on.
  void closing();

 private:
  void wait(unsigned pause_s);
  void stop_waiting();
  void retry();

  HWND host_;
  std::function<webview2::ICoreWebView2*()> web_view_;
  std::optional<std::uint64_t> current_id_;  // the main frame's latest navigation, once it started
  bool current_is_own_ = false;
  bool own_follows_ = false;
  unsigned pause_s_;     // before the next retry
  bool waiting_ = false;  // a failed load is due to be retried
  bool closing_ = false;
};

}  // namespace platform::win32
