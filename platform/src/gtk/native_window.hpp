// One top-level GTK window whose only child is a WebKitGTK web view filling it; the window reports
// its end, the top-level navigations, downloads and file drops of its web view to the core, and
// connects the page's message channel to the page bridge.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstddef>
#include <memory>
#include <string>

#include "backend.hpp"
#include "permissions/page_permissions.hpp"
#include "recovery/hung_page.hpp"
#include "recovery/page_recovery.hpp"
#include "web_view/file_drop.hpp"
#include "web_view/page_scripts.hpp"
#include "web_view/web_context.hpp"

namespace platform::gtk {

class GtkNativeWindow final : public detail::NativeWindow {
 public:
  static Result<std::unique_ptr<detail::NativeWindow>> create(const detail::NativeWindowSpec& spec,
                                                             const WebContext& web_context,
                                                             detail::WindowEvents& events);
  GtkNativeWindow(const GtkNativeWindow&) = delete;
  GtkNativeWindow& operator=(const GtkNativeWindow&) = delete;
  ~GtkNativeWindow() override;

  Status show() override;
  Status hide() override;
  Status set_focus() override;
  Status minimize() override;
  Status maximize() override;
  std::string title() const override;
  bool is_visible() const override;

  // Closes every window of ours as its close button does; returns how many there were.
  static std::size_t close_all();

 private:
  GtkNativeWindow(std::string label, detail::WindowEvents& events) : label_(std::move(label)), events_(&events) {}

  Status require_window() const;
  void detach_signals();
  void detach_view();
  void close();
  void on_page_message(std::string_view text, std::string_view frame_origin, const PageMessageAnswer& answer);

  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void on_destroy(GtkWidget* widget, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static void on_close(WebKitWebView* view, gpointer self);
  static gboolean remove_view(gpointer self);

  std::string label_;
  detail::WindowEvents* events_;
  // Owned by GTK's list of toplevels; null once the native window is gone.
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;  // owned by window_; null once a page closed it
  PageMessageSink message_sink_;
  std::unique_ptr<FileDropTarget> drop_target_;  // lives no longer than view_
  std::unique_ptr<SharedMemoryPage> shared_memory_;  // lives no longer than view_
  std::unique_ptr<PageRecovery> recovery_;       // lives no longer than view_
  std::unique_ptr<PagePermissions> permissions_;  // lives no longer than view_
  std::unique_ptr<HungPageWatch> hung_page_;     // lives no longer than view_
  guint remove_view_source_ = 0;  // the idle source that removes the view after a close request
};

}  // namespace platform::gtk
