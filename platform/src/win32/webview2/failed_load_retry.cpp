// The runtime reports every navigation of the main frame as it starts and as it completes, with the
// same id; a completion whose id is no longer the latest was replaced by a newer navigation, and a
// cancelled one was ended on purpose. A certificate the runtime refused is refused again on every
// try, and is never worked around.
#include "failed_load_retry.hpp"

#include <array>

#include "recovery/retry_pause.hpp"

namespace platform::win32 {
namespace {

using namespace webview2;

struct StatusRule {
  COREWEBVIEW2_WEB_ERROR_STATUS status;
  bool retried;
};

// Statuses the table does not name (a later runtime's) are failures of the connection: retried.
constexpr std::array<StatusRule, 19> status_rules{{
    {COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, true},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT, false},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED, false},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS, false},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED, false},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID, false},
    {COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE, true},
    {COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT, true},
    {COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE, true},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, true},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET, true},
    {COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED, true},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, true},
    {COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED, true},
    {COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, false},  // ended on purpose, not a failure
    {COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED, false},     // the server's answer, the same next time
    {COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR, true},
    {COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED, false},
    {COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED, false},
}};

bool retried(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  for (const StatusRule& rule : status_rules) {
    if (rule.status == status) return rule.retried;
  }
  return true;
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
