// The page's leave before its controller closes: Close itself neither fires beforeunload nor lets the
// page's pagehide and unload handlers run, so the page first hears that it is hidden (IsVisible), then
// navigates to an empty document, whose NavigationCompleted says that the page's document is gone.
// Everything continues from the host window's timer: nothing waits in a nested message loop.
#include <cwchar>

#include "../unique_handle.hpp"
#include "close/page_leave.hpp"
#include "event_handler.hpp"
#include "webview.hpp"

namespace platform::win32 {

using namespace webview2;

namespace {

bool shows_empty_document(ICoreWebView2& webview) {
  LPWSTR raw = nullptr;
  const HRESULT read = webview.get_Source(&raw);
  const CoTaskString source(raw);
  return SUCCEEDED(read) && source && std::wcscmp(source.get(), detail::empty_document_wide) == 0;
}

}  // namespace

void WebView::leave_page(std::function<void()> left) {
  on_left_ = std::move(left);
  if (!webview_ || !host_) return continue_leave_from_loop();
  set_visible(false);

  // The empty document's own completion, told apart by the address it shows: a navigation of the
  // page's that ours cancels completes first, while the page's address is still the source.
  using NavigationCompleted =
      EventHandler<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2, ICoreWebView2NavigationCompletedEventArgs>;
  const HRESULT added = register_event_handler(
      unregister_, webview_, &ICoreWebView2::add_NavigationCompleted, &ICoreWebView2::remove_NavigationCompleted,
      NavigationCompleted::create([this](ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs*) {
        if (on_left_ && sender != nullptr && shows_empty_document(*sender)) continue_leave_from_loop();
        return S_OK;
      }));
  if (FAILED(added) || FAILED(webview_->Navigate(detail::empty_document_wide))) return continue_leave_from_loop();
  SetTimer(host_.get(), leave_timer_id, static_cast<UINT>(detail::page_leave_limit.count()), nullptr);
}

// The runtime may be inside a call of its own: the controller is closed once that call has returned.
void WebView::continue_leave_from_loop() {
  if (host_ && SetTimer(host_.get(), leave_timer_id, USER_TIMER_MINIMUM, nullptr) != 0) return;
  page_left();
}

void WebView::page_left() {
  if (host_) KillTimer(host_.get(), leave_timer_id);
  std::function<void()> left = std::move(on_left_);
  on_left_ = nullptr;
  if (left) left();
}

}  // namespace platform::win32
