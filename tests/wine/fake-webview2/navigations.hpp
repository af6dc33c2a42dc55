// What follows a Navigate, Reload or NavigateToString in the runtime, later and from the thread's
// messages: NavigationStarting (the navigation's id; our handler may cancel it), then the document
// shown until then leaves once the new one commits (its beforeunload, pagehide and unload, logged with
// the page's visibility at that moment), and NavigationCompleted is raised with the same id: a success,
// or while the test has the network fail, the runtime's error page and the failure's status. A
// navigation to the address in TALVENOR_FAKE_WEBVIEW2_HOLD_NAVIGATION never commits nor completes, as
// when the leaving page's handlers never return.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "event_registry.hpp"
#include "surface.hpp"
#include "win32/webview2/webview2_abi.hpp"

namespace fake_webview2 {

// The id of the next navigation of the main frame, unique in the process.
UINT64 next_navigation_id();

// From now on every main-frame navigation that goes to the network fails with `status`, or with none
// succeeds again. At first, TALVENOR_FAKE_WEBVIEW2_FAIL_NAVIGATIONS (a status, decimal), if set.
void set_navigation_failure(std::optional<webview2::COREWEBVIEW2_WEB_ERROR_STATUS> status);
std::optional<webview2::COREWEBVIEW2_WEB_ERROR_STATUS> navigation_failure();

class Navigations {
 public:
  Navigations(webview2::ICoreWebView2& sender, EventRegistry& events, std::weak_ptr<Surface> surface);
  ~Navigations();
  Navigations(const Navigations&) = delete;
  Navigations& operator=(const Navigations&) = delete;

  // A navigation to `to` was asked for (`from_text`: a document given as text, which needs no network):
  // it starts, commits and completes later, unless the web view is closed first.
  void started(const std::wstring& to, bool from_text);
  // The web view is closed: what is still pending never happens.
  void closed() { *open_ = false; }
  // Whether the document shown is the runtime's error page of a failed navigation.
  bool shows_error_page() const { return error_page_; }

 private:
  void begin(const std::wstring& to, bool from_text, UINT64 id);
  void commit(const std::wstring& to, UINT64 id, std::optional<webview2::COREWEBVIEW2_WEB_ERROR_STATUS> failure);
  void complete(UINT64 id, std::optional<webview2::COREWEBVIEW2_WEB_ERROR_STATUS> failure);

  webview2::ICoreWebView2& sender_;
  EventRegistry& events_;
  std::weak_ptr<Surface> surface_;
  std::wstring shown_;  // the document shown now; empty before the first commit
  bool error_page_ = false;
  std::shared_ptr<bool> open_ = std::make_shared<bool>(true);
};

}  // namespace fake_webview2
