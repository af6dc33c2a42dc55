// What follows a Navigate in the runtime, later and from the thread's messages: the document shown
// until then leaves once the new one commits (its beforeunload, pagehide and unload, logged with the
// page's visibility at that moment), and NavigationCompleted is raised. A navigation to the address in
// TALVENOR_FAKE_WEBVIEW2_HOLD_NAVIGATION never commits nor completes, as when the leaving page's
// handlers never return.
#pragma once

#include <memory>
#include <string>

#include "event_registry.hpp"
#include "surface.hpp"
#include "win32/webview2/webview2_abi.hpp"

namespace fake_webview2 {

class Navigations {
 public:
  Navigations(webview2::ICoreWebView2& sender, EventRegistry& events, std::weak_ptr<Surface> surface);
  ~Navigations();
  Navigations(const Navigations&) = delete;
  Navigations& operator=(const Navigations&) = delete;

  // Navigate was called with `to`: completes later, unless the web view is closed first.
  void started(const std::wstring& to);
  // The web view is closed: what is still pending never happens.
  void closed() { *open_ = false; }

 private:
  void commit(const std::wstring& to);

  webview2::ICoreWebView2& sender_;
  EventRegistry& events_;
  std::weak_ptr<Surface> surface_;
  std::wstring shown_;  // the document shown now; empty before the first commit
  std::shared_ptr<bool> open_ = std::make_shared<bool>(true);
};

}  // namespace fake_webview2
