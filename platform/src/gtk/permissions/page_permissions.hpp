// The permission requests of one web view: each is answered from the player's remembered answer for
// the page's site, or put to the player in a dialog over the game's window, one question at a time.
// Notifications the player allowed are shown by the desktop, and a click on one brings the game back.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gobject_ptr.hpp"
#include "permission_dialog.hpp"
#include "permission_store.hpp"

namespace platform::gtk {

class PagePermissions {
 public:
  // `view` and `window` outlive this object, `store` outlives every window.
  PagePermissions(WebKitWebView* view, GtkWindow* window, PermissionStore& store);
  PagePermissions(const PagePermissions&) = delete;
  PagePermissions& operator=(const PagePermissions&) = delete;
  // Refuses what still waits for an answer and closes the question.
  ~PagePermissions();

 private:
  struct Request {
    GObjectPtr<WebKitPermissionRequest> request;
    std::string origin;
    std::vector<detail::PermissionKind> kinds;
    std::string domain;    // storage access: the frame's domain
    std::string question;  // as the dialog asks it
  };

  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self);
  static gboolean on_query_permission_state(WebKitWebView* view, WebKitPermissionStateQuery* query, gpointer self);
  static gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification, gpointer self);

  // True or false when the player's answers decide `request`, nothing when the player is to be asked.
  std::optional<bool> remembered(const Request& request) const;
  void ask_next();
  void on_answer(PromptAnswer answer);

  WebKitWebView* view_;
  GtkWindow* window_;
  PermissionStore* store_;
  std::deque<Request> waiting_;  // the front one is being asked while dialog_ exists
  std::unique_ptr<PermissionDialog> dialog_;
};

}  // namespace platform::gtk
