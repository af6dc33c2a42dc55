// What a web view does when its page cannot go on: a web process that ended (a crash, the memory
// limit) is started again on the same address, unless it keeps ending, and then a page of the shell's
// says so; a main-frame load that failed shows the shell's page for that address and is tried again
// by itself (with a growing pause, and when the network comes back). The page's stored data is
// never touched, and a certificate the engine does not trust is never accepted.
#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <string>

#include "recovery/page_restarts.hpp"

namespace platform::gtk {

class PageRecovery {
 public:
  // Follows `view` until the recovery is destroyed, which it must be before the view.
  explicit PageRecovery(WebKitWebView* view);
  PageRecovery(const PageRecovery&) = delete;
  PageRecovery& operator=(const PageRecovery&) = delete;
  ~PageRecovery();

 private:
  static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error, gpointer self);
  static gboolean on_tls_failed(WebKitWebView* view, gchar* uri, GTlsCertificate* certificate,
                                GTlsCertificateFlags errors, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_network_changed(GNetworkMonitor* monitor, gboolean available, gpointer self);
  static gboolean on_retry_time(gpointer self);

  void show_own_page(const std::string& html, const char* address);
  void schedule_retry();
  void stop_retrying();
  void retry();

  WebKitWebView* view_;
  GNetworkMonitor* network_ = nullptr;  // GLib's default monitor, not owned
  gulong network_handler_ = 0;
  detail::RecentFailures restarts_ = detail::page_restarts();
  bool own_page_pending_ = false;       // a page of ours was asked for and has not been committed yet
  bool retrying_ = false;               // a failed load is shown and tried again by itself
  guint retry_source_ = 0;
  guint retry_delay_s_;
};

}  // namespace platform::gtk
