// What the web view does when its page's renderer fails, as the runtime leaves it to the host: a
// renderer that ended is reloaded, once within a while, and then the shell's page says the game
// stopped; a renderer that stops answering for a while makes the player be asked whether to wait or
// to reload. The page's stored data is never touched.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "recovery/page_restarts.hpp"
#include "unresponsive_page_dialog.hpp"
#include "webview2_abi.hpp"

namespace platform::win32 {

class PageRecovery {
 public:
  using Clock = std::chrono::steady_clock;

  // `host` gets the recovery's timer (WM_TIMER with timer_id) and is where the question's owner is
  // found; `web_view` gives the current web view, or null while there is none; `own_page_follows` is
  // told before the shell's own page is navigated to.
  PageRecovery(HWND host, std::string game_address, std::function<webview2::ICoreWebView2*()> web_view,
               std::function<void()> own_page_follows);
  ~PageRecovery();
  PageRecovery(const PageRecovery&) = delete;
  PageRecovery& operator=(const PageRecovery&) = delete;

  static constexpr UINT_PTR timer_id = 0x7A1;

  // ProcessFailed of a renderer (the other kinds are not the recovery's).
  void process_failed(webview2::COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  // The host's WM_TIMER for timer_id.
  void timer();
  // The web view was let go of (to be made again, or for good): nothing of its page is waited for or
  // asked about any more.
  void web_view_replaced();

 private:
  void renderer_exited();
  void renderer_unresponsive();
  void responding_again();
  void ask();
  void load_game();

  HWND host_;
  std::string game_address_;
  std::function<webview2::ICoreWebView2*()> web_view_;
  std::function<void()> own_page_follows_;
  detail::RecentFailures restarts_ = detail::page_restarts();
  // While the renderer is reported unresponsive: since when, the last report, and when to ask.
  std::optional<Clock::time_point> unresponsive_since_;
  Clock::time_point last_report_{};
  Clock::time_point ask_at_{};
  UnresponsivePageDialog dialog_;
  bool asking_ = false;  // the question's loop is running (this timer goes on inside it)
  // Lets the question's loop tell whether this recovery still exists once it returns.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform::win32
