// What follows a Navigate, Reload or NavigateToString in the runtime (or the page navigating itself),
// later and from the thread's messages, in the documented order: the leaving document's beforeunload
// (which may ask to stay: the runtime's own "Leave site?" dialog, or ScriptDialogOpening of kind
// BEFOREUNLOAD while the default script dialogs are off), then NavigationStarting with the
// navigation's id (our handler may cancel it), then a while later the commit (the leaving document's
// pagehide and unload, logged with the page's visibility at that moment) and NavigationCompleted with
// the same id, IsSuccess, WebErrorStatus and HttpStatusCode. A navigation that a newer one replaces
// before its commit completes as OPERATION_CANCELED. A navigation to the address in
// TALVENOR_FAKE_WEBVIEW2_HOLD_NAVIGATION never commits nor completes, as when the leaving page's
// handlers never return.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "event_registry.hpp"
#include "surface.hpp"
#include "win32/webview2/webview2_abi.hpp"

namespace fake_webview2 {

// The id of the next navigation of the main frame, unique in the process.
UINT64 next_navigation_id();

// How a navigation to the network ends from now on: with no failure it succeeds (HTTP 200); with a
// status it fails with that COREWEBVIEW2_WEB_ERROR_STATUS and, when `http_status` is not 0, as an HTTP
// answer of that status the server sent. At first, TALVENOR_FAKE_WEBVIEW2_FAIL_NAVIGATIONS (a status,
// decimal), if set.
struct NavigationOutcome {
  std::optional<webview2::COREWEBVIEW2_WEB_ERROR_STATUS> failure;
  int http_status = 0;
};
void set_navigation_outcome(NavigationOutcome outcome);
NavigationOutcome navigation_outcome();

// Whether the page's documents ask before they are left (a beforeunload handler that calls
// preventDefault). At first, TALVENOR_FAKE_WEBVIEW2_ASK_BEFORE_LEAVING set to 1.
void set_pages_ask_before_leaving(bool ask);
bool pages_ask_before_leaving();

class Navigations {
 public:
  // `default_dialogs` tells whether the runtime's own script dialogs are on (the settings' value now).
  Navigations(webview2::ICoreWebView2& sender, EventRegistry& events, std::weak_ptr<Surface> surface,
              std::function<bool()> default_dialogs);
  ~Navigations();
  Navigations(const Navigations&) = delete;
  Navigations& operator=(const Navigations&) = delete;

  // A navigation to `to` was asked for (`from_text`: a document given as text, which needs no network;
  // `commit_after_ms`: a slow server's, the time from NavigationStarting to the commit, 0 for the
  // usual): it goes on later, unless the web view is closed first.
  void started(const std::wstring& to, bool from_text, unsigned commit_after_ms = 0);
  // The document committed last: the initial empty document until the first commit.
  const std::wstring& shown() const { return shown_; }
  // The document a script given now runs in: once NavigationStarting has passed, the new one.
  std::wstring script_document() const;
  // A dialog of the leaving page is open: the page's scripts wait for its answer.
  bool scripts_blocked() const { return dialog_open_; }
  // Runs `work` once no dialog blocks the page's scripts (at once when none does).
  void when_unblocked(std::function<void()> work);
  // The player answers the runtime's own "Leave site?" dialog; false when none is open.
  bool answer_leave_dialog(bool leave);
  // The web view is closed: what is still pending never happens, and a dialog of its goes.
  void closed();
  // Whether the document shown is the runtime's error page of a failed navigation.
  bool shows_error_page() const { return error_page_; }

 private:
  struct Pending {
    std::wstring to;
    bool from_text = false;
    UINT64 id = 0;
    unsigned commit_after_ms = 0;
  };
  void leave_asked(const Pending& navigation);
  void left(const Pending& navigation, bool leave, const char* answered_by);
  void start(const Pending& navigation);
  void commit(const Pending& navigation);
  void complete(const std::wstring& uri, UINT64 id, bool success, webview2::COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status);
  void open_leave_dialog(const Pending& navigation);
  void close_leave_dialog();
  void unblock();

  webview2::ICoreWebView2& sender_;
  EventRegistry& events_;
  std::weak_ptr<Surface> surface_;
  std::function<bool()> default_dialogs_;
  std::wstring shown_ = L"about:blank";  // the document committed last
  bool committed_once_ = false;          // the initial empty document has no page to leave
  bool error_page_ = false;
  UINT64 latest_id_ = 0;                  // the navigation that a commit must still belong to
  std::optional<std::wstring> starting_;  // a navigation past NavigationStarting, not committed yet
  std::optional<Pending> in_flight_;      // the same navigation
  bool dialog_open_ = false;
  HWND leave_dialog_ = nullptr;                    // the runtime's own, while open
  std::function<void(bool)> leave_dialog_answer_;  // what its answer does
  std::vector<std::function<void()>> after_dialog_;
  std::shared_ptr<bool> open_ = std::make_shared<bool>(true);
};

}  // namespace fake_webview2
