#include "navigations.hpp"

#include <windows.h>

#include <cwchar>

#include "call_log.hpp"
#include "event_args.hpp"
#include "page_commands.hpp"
#include "post_to_thread.hpp"

namespace fake_webview2 {
namespace {

using namespace webview2;

std::wstring held_address() {
  wchar_t value[2048];
  const DWORD length = GetEnvironmentVariableW(L"TALVENOR_FAKE_WEBVIEW2_HOLD_NAVIGATION", value, 2048);
  return length > 0 && length < 2048 ? std::wstring(value, length) : std::wstring();
}

std::optional<COREWEBVIEW2_WEB_ERROR_STATUS> failure_from_environment() {
  wchar_t value[16];
  const DWORD length = GetEnvironmentVariableW(L"TALVENOR_FAKE_WEBVIEW2_FAIL_NAVIGATIONS", value, 16);
  if (length == 0 || length >= 16) return std::nullopt;
  return static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(std::wcstol(value, nullptr, 10));
}

std::optional<COREWEBVIEW2_WEB_ERROR_STATUS>& failure() {
  static std::optional<COREWEBVIEW2_WEB_ERROR_STATUS> status = failure_from_environment();
  return status;
}

}  // namespace

UINT64 next_navigation_id() {
  static UINT64 last = 0;
  return ++last;
}

void set_navigation_failure(std::optional<COREWEBVIEW2_WEB_ERROR_STATUS> status) { failure() = status; }
std::optional<COREWEBVIEW2_WEB_ERROR_STATUS> navigation_failure() { return failure(); }

Navigations::Navigations(ICoreWebView2& sender, EventRegistry& events, std::weak_ptr<Surface> surface)
    : sender_(sender), events_(events), surface_(std::move(surface)) {}

Navigations::~Navigations() { closed(); }

void Navigations::started(const std::wstring& to, bool from_text) {
  if (!from_text && !held_address().empty() && to == held_address()) {
    JsonObject line = observation("NavigationHeld");
    line.add("uri", to.c_str());
    write_line(line);
    return;
  }
  // Never inside the call: the runtime starts, commits and completes a navigation after it returned.
  const UINT64 id = next_navigation_id();
  const std::shared_ptr<bool> open = open_;
  post_to_calling_thread([this, open, to, from_text, id] {
    if (*open) begin(to, from_text, id);
  });
}

void Navigations::begin(const std::wstring& to, bool from_text, UINT64 id) {
  const auto args = ComPtr<NavigationStartingArgs>::adopt(new NavigationStartingArgs(to, id));
  raise<ICoreWebView2NavigationStartingEventHandler>(events_, "NavigationStarting",
                                                     "ICoreWebView2NavigationStartingEventHandler", sender_, args.get());
  if (!*open_) return;
  // Cancelled: the document shown stays, and the navigation ends as cancelled.
  if (args->cancel != FALSE) return complete(id, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
  // A document given as text and the empty document need no network.
  const bool offline = from_text || to == L"about:blank";
  commit(to, id, offline ? std::nullopt : failure());
}

void Navigations::commit(const std::wstring& to, UINT64 id, std::optional<COREWEBVIEW2_WEB_ERROR_STATUS> failure) {
  if (!shown_.empty()) {
    const std::shared_ptr<Surface> surface = surface_.lock();
    for (const char* event : {"beforeunload", "pagehide", "unload"}) {
      JsonObject line = observation("PageLifecycle");
      line.add("event", event).add("address", shown_.c_str());
      line.add("visibilityState", surface ? surface->visibility_state() : "hidden");
      write_line(line);
    }
  }
  // A failed navigation shows the runtime's error page in place of the document, for that address.
  shown_ = to;
  error_page_ = failure.has_value();
  JsonObject line = observation(failure ? "NavigationFailed" : "NavigationCommitted");
  line.add("uri", to.c_str()).add("navigation_id", static_cast<std::uint64_t>(id));
  if (failure) line.add("web_error_status", static_cast<int>(*failure));
  write_line(line);
  complete(id, failure);
}

void Navigations::complete(UINT64 id, std::optional<COREWEBVIEW2_WEB_ERROR_STATUS> failure) {
  const auto args = ComPtr<NavigationCompletedArgs>::adopt(new NavigationCompletedArgs(
      !failure.has_value(), failure.value_or(COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN), id));
  raise<ICoreWebView2NavigationCompletedEventHandler>(events_, "NavigationCompleted",
                                                      "ICoreWebView2NavigationCompletedEventHandler", sender_, args.get());
}

}  // namespace fake_webview2
