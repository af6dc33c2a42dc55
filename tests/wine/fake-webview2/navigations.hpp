// What follows a Navigate in the runtime, later and from the thread's messages: the document shown
// until then leaves once the new one commits (its beforeunload, pagehide and unload, logged with the
// page's visibility at that moment). NavigationCompleted is not raised: our side's declarations have
// no interface for its handler. A navigation to the address in TALVENOR_FAKE_WEBVIEW2_HOLD_NAVIGATION
// never commits, as when the leaving page's handlers never return.
#pragma once

#include <memory>
#include <string>

#include "surface.hpp"

namespace fake_webview2 {

class Navigations {
 public:
  explicit Navigations(std::weak_ptr<Surface> surface);
  ~Navigations();
  Navigations(const Navigations&) = delete;
  Navigations& operator=(const Navigations&) = delete;

  // Navigate was called with `to`: completes later, unless the web view is closed first.
  void started(const std::wstring& to);
  // The address of the document shown now: the initial empty document until the first commit.
  const std::wstring& shown() const { return shown_; }
  // The web view is closed: what is still pending never happens.
  void closed() { *open_ = false; }

 private:
  void commit(const std::wstring& to);

  std::weak_ptr<Surface> surface_;
  std::wstring shown_ = L"about:blank";  // the document shown now
  bool committed_once_ = false;          // the initial empty document has no page to leave
  std::shared_ptr<bool> open_ = std::make_shared<bool>(true);
};

}  // namespace fake_webview2
