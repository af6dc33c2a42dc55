// The runtime reports every navigation of the main frame as it starts and as it completes, with the
// same id; a completion whose id is no longer the latest was replaced by a newer navigation, and a
// cancelled one was ended on purpose. Only the failures of the way to the server are tried again, as a
// browser tab's own retry after a network error does: a certificate the runtime refused is refused
// again on every try and is never worked around, and an HTTP error answer is a page the server sent.
#include "failed_load_retry.hpp"

#include <algorithm>
#include <array>

#include "../com_ptr.hpp"
#include "recovery/retry_pause.hpp"

namespace platform::win32 {
namespace {

using namespace webview2;

// The failures that may pass by themselves (no network yet, the server down for a moment). Every other
// status is never tried again: OPERATION_CANCELED (cancelled or replaced), the certificate statuses,
// REDIRECT_FAILED, the two authentication statuses, and those that name no passing cause.
constexpr std::array<COREWEBVIEW2_WEB_ERROR_STATUS, 7> retried_statuses{
    COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE, COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT,
    COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET,
    COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED,       COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT,
    COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED,
};

// From this HTTP status on, the answer is an error page the server sent.
constexpr int first_http_error = 400;

bool retried(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  return std::find(retried_statuses.begin(), retried_statuses.end(), status) != retried_statuses.end();
}

// The HTTP status of the navigation's answer, where the runtime reports it (0: none, or not told).
int http_status_of(ICoreWebView2NavigationCompletedEventArgs& args) {
  const ComPtr<ICoreWebView2NavigationCompletedEventArgs2> args2 =
      ComPtr<ICoreWebView2NavigationCompletedEventArgs>::share(&args).query<ICoreWebView2NavigationCompletedEventArgs2>();
  int status = 0;
  if (!args2 || FAILED(args2->get_HttpStatusCode(&status))) return 0;
  return status;
}

}  // namespace

FailedLoadRetry::FailedLoadRetry(HWND host, std::function<ICoreWebView2*()> web_view)
    : host_(host), web_view_(std::move(web_view)), pause_s_(detail::first_retry_pause_s) {}

FailedLoadRetry::~FailedLoadRetry() { stop_waiting(); }

void FailedLoadRetry::own_navigation_follows() {
  own_follows_ = true;
  current_is_own_ = true;
  current_id_.reset();
  stop_waiting();
}

// A new navigation replaces the failed one: its own outcome decides whether to try again.
void FailedLoadRetry::navigation_starting(ICoreWebView2NavigationStartingEventArgs& args) {
  UINT64 id = 0;
  if (SUCCEEDED(args.get_NavigationId(&id))) {
    current_id_ = id;
  } else {
    current_id_.reset();
  }
  current_is_own_ = own_follows_;
  own_follows_ = false;
  stop_waiting();
}

void FailedLoadRetry::navigation_completed(ICoreWebView2NavigationCompletedEventArgs& args) {
  UINT64 id = 0;
  if (current_id_ && SUCCEEDED(args.get_NavigationId(&id)) && id != *current_id_) return;  // replaced
  own_follows_ = false;
  if (current_is_own_ || closing_) return;
  BOOL success = FALSE;
  if (FAILED(args.get_IsSuccess(&success))) return;
  if (success != FALSE) {
    // The game's page is there: a later failure starts again from the first pause.
    stop_waiting();
    pause_s_ = detail::first_retry_pause_s;
    return;
  }
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  if (FAILED(args.get_WebErrorStatus(&status)) || !retried(status)) return stop_waiting();
  if (http_status_of(args) >= first_http_error) return stop_waiting();
  wait(pause_s_);
  pause_s_ = detail::next_retry_pause_s(pause_s_);
}

void FailedLoadRetry::network_changed() {
  if (waiting_) retry();
}

void FailedLoadRetry::timer() {
  KillTimer(host_, timer_id);
  if (waiting_) retry();
}

void FailedLoadRetry::web_view_replaced() {
  stop_waiting();
  current_id_.reset();
  current_is_own_ = false;
  own_follows_ = false;
}

void FailedLoadRetry::closing() {
  closing_ = true;
  stop_waiting();
}

void FailedLoadRetry::wait(unsigned pause_s) {
  if (closing_) return;
  waiting_ = SetTimer(host_, timer_id, pause_s * 1000u, nullptr) != 0;
}

void FailedLoadRetry::stop_waiting() {
  if (waiting_ && IsWindow(host_)) KillTimer(host_, timer_id);
  waiting_ = false;
}

// As F5 on the runtime's error page: the address that failed, loaded again.
void FailedLoadRetry::retry() {
  stop_waiting();
  if (closing_) return;
  if (ICoreWebView2* web_view = web_view_()) (void)web_view->Reload();
}

}  // namespace platform::win32
