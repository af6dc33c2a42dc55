// The page's leave before its controller closes: Close itself neither fires beforeunload nor lets the
// page's pagehide and unload handlers run, so the page first hears that it is hidden (IsVisible), then
// navigates to an empty document. A page whose beforeunload asks to stay is answered "Leave" (the
// ScriptDialogOpening handler, with the runtime's own dialogs off), as a closed tab's page is not asked.
// The leave is over with NavigationCompleted of that navigation, told by its id: an answer from the
// empty document would not do, a script given after NavigationStarting runs in the new document
// before the old one's unload may have run. Everything continues from the host window's timer:
// nothing waits in a nested message loop.
#include <string>

#include "close/page_leave.hpp"
#include "webview.hpp"

namespace platform::win32 {

using namespace webview2;

void WebView::leave_page(std::function<void()> left) {
  on_left_ = std::move(left);
  if (retry_) retry_->closing();  // a page that failed to load is not loaded again now
  if (!webview_ || !host_) return continue_leave_from_loop();
  set_visible(false);
  leave_navigation_id_.reset();
  awaiting_leave_navigation_ = true;
  if (retry_) retry_->own_navigation_follows();
  if (FAILED(webview_->Navigate(detail::empty_document_wide))) return continue_leave_from_loop();
  if (SetTimer(host_.get(), leave_timer_id, static_cast<UINT>(detail::page_leave_limit.count()), nullptr) == 0) {
    page_left();
  }
}

// The empty document's navigation is the first to start for about:blank once the leave began.
void WebView::leave_navigation_starting(ICoreWebView2NavigationStartingEventArgs& args, const std::wstring& uri) {
  if (!on_left_ || !awaiting_leave_navigation_ || uri != detail::empty_document_wide) return;
  UINT64 id = 0;
  if (FAILED(args.get_NavigationId(&id))) return;
  awaiting_leave_navigation_ = false;
  leave_navigation_id_ = id;
}

void WebView::leave_navigation_completed(ICoreWebView2NavigationCompletedEventArgs& args) {
  UINT64 id = 0;
  if (!on_left_ || !leave_navigation_id_ || FAILED(args.get_NavigationId(&id)) || id != *leave_navigation_id_) return;
  continue_leave_from_loop();
}

// The runtime may be inside a call of its own: the controller is closed once that call has returned.
void WebView::continue_leave_from_loop() {
  if (host_ && SetTimer(host_.get(), leave_timer_id, USER_TIMER_MINIMUM, nullptr) != 0) return;
  page_left();
}

void WebView::page_left() {
  if (host_) KillTimer(host_.get(), leave_timer_id);
  leave_navigation_id_.reset();
  awaiting_leave_navigation_ = false;
  std::function<void()> left = std::move(on_left_);
  on_left_ = nullptr;
  if (left) left();
}

}  // namespace platform::win32
