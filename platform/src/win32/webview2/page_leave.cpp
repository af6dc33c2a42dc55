// The page's leave before its controller closes: Close itself neither fires beforeunload nor lets the
// page's pagehide and unload handlers run, so the page first hears that it is hidden (IsVisible), then
// navigates to an empty document. The top-level document is asked for its address every little while
// (ExecuteScript runs in whatever document is current); once the empty document answers, the page's
// document is gone and its handlers have run. Everything continues from the host window's timer:
// nothing waits in a nested message loop.
#include <cwchar>
#include <string>

#include "close/page_leave.hpp"
#include "completion.hpp"
#include "webview.hpp"

namespace platform::win32 {

using namespace webview2;

namespace {

// How often the document is asked while the page leaves.
constexpr UINT leave_poll_ms = 50;
constexpr wchar_t document_address_script[] = L"document.URL";

// The script's answer is JSON: the empty document's address as a string.
bool is_empty_document_answer(const wchar_t* json) {
  static const std::wstring expected = std::wstring(L"\"") + detail::empty_document_wide + L"\"";
  return json != nullptr && expected == json;
}

}  // namespace

void WebView::leave_page(std::function<void()> left) {
  on_left_ = std::move(left);
  if (retry_) retry_->closing();  // a page that failed to load is not loaded again now
  if (!webview_ || !host_) return continue_leave_from_loop();
  set_visible(false);
  if (retry_) retry_->own_navigation_follows();
  if (FAILED(webview_->Navigate(detail::empty_document_wide))) return continue_leave_from_loop();
  leave_deadline_ = std::chrono::steady_clock::now() + detail::page_leave_limit;
  leave_asking_ = std::make_shared<char>();
  if (SetTimer(host_.get(), leave_timer_id, leave_poll_ms, nullptr) == 0) page_left();
}

void WebView::leave_timer() {
  if (leave_done_ || std::chrono::steady_clock::now() >= leave_deadline_ || !webview_) return page_left();
  using Answered = Continuation<ICoreWebView2ExecuteScriptCompletedHandler, const wchar_t>;
  const std::weak_ptr<char> asking = leave_asking_;
  (void)webview_->ExecuteScript(document_address_script,
                                Answered::create([this, asking](HRESULT error, const wchar_t* json) {
                                  if (asking.expired() || FAILED(error) || !is_empty_document_answer(json)) return;
                                  continue_leave_from_loop();
                                }).get());
}

// The runtime may be inside a call of its own: the controller is closed once that call has returned.
void WebView::continue_leave_from_loop() {
  leave_done_ = true;
  if (host_ && SetTimer(host_.get(), leave_timer_id, USER_TIMER_MINIMUM, nullptr) != 0) return;
  page_left();
}

void WebView::page_left() {
  if (host_) KillTimer(host_.get(), leave_timer_id);
  leave_asking_.reset();
  leave_done_ = false;
  std::function<void()> left = std::move(on_left_);
  on_left_ = nullptr;
  if (left) left();
}

}  // namespace platform::win32
