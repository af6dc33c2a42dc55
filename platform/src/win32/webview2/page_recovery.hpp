// What the web view does when its page's renderer fails, as the runtime leaves it to the host: a
// renderer that ended is reloaded, once within a while, and then the shell's page says the game
// stopped; a renderer reported unresponsive makes the player be asked, a while after the first report,
// whether to wait or to reload, until the page is seen to answer again; a Reload that does not bring
// it back has the web view made again. The page's stored data is never touched.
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
  // found; `web_view` gives the current web view, or null while there is none; `make_again` asks for
  // a new web view in place of one whose page a Reload did not bring back (it may be called from
  // inside the runtime's event and must not make it there); `own_page_follows` is told before the
  // shell's own page is navigated to.
  PageRecovery(HWND host, std::string game_address, std::function<webview2::ICoreWebView2*()> web_view,
               std::function<void()> make_again, std::function<void()> own_page_follows);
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
  void page_answers();
  void stop_asking();
  void probe();
  void ask();
  void load_game();

  HWND host_;
  std::string game_address_;
  std::function<webview2::ICoreWebView2*()> web_view_;
  std::function<void()> make_again_;
  std::function<void()> own_page_follows_;
  detail::RecentFailures restarts_ = detail::page_restarts();
  // While the renderer is reported unresponsive and has not been seen to answer: since its first
  // report, and when to ask.
  std::optional<Clock::time_point> unresponsive_since_;
  Clock::time_point ask_at_{};
  // The player chose Reload for a hung page: when, until the page is seen to answer.
  std::optional<Clock::time_point> reloaded_at_;
  // Counts the web views: a script's answer speaks only for the web view it was given to.
  unsigned web_view_number_ = 0;
  UnresponsivePageDialog dialog_;
  bool asking_ = false;  // the question's loop is running (this timer goes on inside it)
  // Lets the question's loop and the scripts' answers tell whether this recovery still exists.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform::win32
