#include "page_recovery.hpp"

#include <array>
#include <string>

#include "recovery/retry_pause.hpp"
#include "recovery/shell_pages.hpp"

namespace platform::gtk {
namespace {

using detail::failed_load_html;
using detail::first_retry_pause_s;
using detail::LoadFailure;
using detail::next_retry_pause_s;
using detail::stopped_page_html;

// What the shell does about a failed main-frame load, by the engine's error.
enum class Response {
  leave,          // not a failure of the page: cancelled, replaced by another navigation, a download
  show,           // shown; trying again by itself would give the same answer
  show_and_retry  // shown, and tried again: the network or the server may come back
};

struct KnownError {
  GQuark (*domain)();
  gint code;
  Response response;
  LoadFailure failure;
};

const std::array<KnownError, 8> known_errors{{
    {&webkit_network_error_quark, WEBKIT_NETWORK_ERROR_CANCELLED, Response::leave, LoadFailure::other},
    {&webkit_policy_error_quark, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, Response::leave,
     LoadFailure::other},
    {&webkit_plugin_error_quark, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD, Response::leave, LoadFailure::other},
    {&webkit_network_error_quark, WEBKIT_NETWORK_ERROR_FAILED, Response::show_and_retry, LoadFailure::unreachable},
    {&webkit_network_error_quark, WEBKIT_NETWORK_ERROR_TRANSPORT, Response::show_and_retry, LoadFailure::unreachable},
    {&webkit_network_error_quark, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST, Response::show, LoadFailure::no_such_address},
    {&webkit_network_error_quark, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, Response::show,
     LoadFailure::unsupported_address},
    {&webkit_policy_error_quark, WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE, Response::show, LoadFailure::cannot_show},
}};

// Errors of other kinds (the soup session's, GIO's) are failures of the connection: tried again.
const KnownError& known(const GError* error) {
  static const KnownError connection{nullptr, 0, Response::show_and_retry, LoadFailure::unreachable};
  static const KnownError policy{nullptr, 0, Response::show, LoadFailure::cannot_show};
  for (const KnownError& entry : known_errors) {
    if (error->domain == entry.domain() && error->code == entry.code) return entry;
  }
  if (error->domain == webkit_policy_error_quark()) return policy;
  return connection;
}

// What the engine found wrong with a certificate, in plain words.
struct CertificateProblem {
  GTlsCertificateFlags flag;
  const char* words;
};

constexpr std::array<CertificateProblem, 7> certificate_problems{{
    {G_TLS_CERTIFICATE_UNKNOWN_CA, "it is not signed by anyone this computer trusts"},
    {G_TLS_CERTIFICATE_BAD_IDENTITY, "it was made out for another site"},
    {G_TLS_CERTIFICATE_NOT_ACTIVATED, "it is not valid yet"},
    {G_TLS_CERTIFICATE_EXPIRED, "it has expired"},
    {G_TLS_CERTIFICATE_REVOKED, "it was revoked"},
    {G_TLS_CERTIFICATE_INSECURE, "it uses an unsafe algorithm"},
    {G_TLS_CERTIFICATE_GENERIC_ERROR, "it could not be checked"},
}};

std::string certificate_words(GTlsCertificateFlags errors) {
  std::string words;
  for (const CertificateProblem& problem : certificate_problems) {
    if ((errors & problem.flag) == 0) continue;
    if (!words.empty()) words += "; ";
    words += problem.words;
  }
  return words;
}

}  // namespace

PageRecovery::PageRecovery(WebKitWebView* view) : view_(view), retry_delay_s_(first_retry_pause_s) {
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(&PageRecovery::on_terminated), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(&PageRecovery::on_load_failed), this);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(&PageRecovery::on_tls_failed), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(&PageRecovery::on_load_changed), this);
  network_ = g_network_monitor_get_default();
  network_handler_ = g_signal_connect(network_, "network-changed", G_CALLBACK(&PageRecovery::on_network_changed), this);
}

PageRecovery::~PageRecovery() {
  stop_retrying();
  if (network_handler_ != 0) g_signal_handler_disconnect(network_, network_handler_);
  g_signal_handlers_disconnect_by_data(view_, this);
}

void PageRecovery::on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;  // ended on purpose
  auto* recovery = static_cast<PageRecovery*>(self);
  const bool again = recovery->restarts_.recover_at(detail::RecentFailures::Clock::now());
  const gchar* address = webkit_web_view_get_uri(view);
  if (!again || address == nullptr) {
    const std::string shown = address != nullptr ? address : "about:blank";
    recovery->stop_retrying();
    recovery->show_own_page(stopped_page_html(shown), shown.c_str());
    return;
  }
  // A new web process loads the same address; what the page stored is the network process's and stays.
  webkit_web_view_reload(view);
}

gboolean PageRecovery::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self) {
  auto* recovery = static_cast<PageRecovery*>(self);
  const KnownError& kind = known(error);
  if (kind.response == Response::leave) return FALSE;  // the engine's default, which shows nothing
  const bool retried = kind.response == Response::show_and_retry;
  recovery->show_own_page(failed_load_html(uri, kind.failure, error->message, retried), uri);
  if (retried) {
    recovery->schedule_retry();
  } else {
    recovery->stop_retrying();
  }
  return TRUE;
}

// Shown, never bypassed: no certificate exception is made, and a try again meets the same check.
gboolean PageRecovery::on_tls_failed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags errors,
                                     gpointer self) {
  auto* recovery = static_cast<PageRecovery*>(self);
  recovery->stop_retrying();
  recovery->show_own_page(
      failed_load_html(uri, LoadFailure::untrusted_connection, certificate_words(errors), false), uri);
  return TRUE;
}

void PageRecovery::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* recovery = static_cast<PageRecovery*>(self);
  if (recovery->own_page_pending_) {
    recovery->own_page_pending_ = false;
    return;
  }
  // A page of the web committed: whatever failed before is over.
  recovery->stop_retrying();
  recovery->retry_delay_s_ = first_retry_pause_s;
}

void PageRecovery::on_network_changed(GNetworkMonitor*, gboolean available, gpointer self) {
  auto* recovery = static_cast<PageRecovery*>(self);
  if (available != FALSE && recovery->retrying_) recovery->retry();
}

gboolean PageRecovery::on_retry_time(gpointer self) {
  auto* recovery = static_cast<PageRecovery*>(self);
  recovery->retry_source_ = 0;
  recovery->retry();
  return G_SOURCE_REMOVE;
}

// The page stands for `address`: reloading it, its button, and the back key act as for that address.
void PageRecovery::show_own_page(const std::string& html, const char* address) {
  own_page_pending_ = true;
  webkit_web_view_load_alternate_html(view_, html.c_str(), address, nullptr);
}

void PageRecovery::schedule_retry() {
  if (retry_source_ != 0) g_source_remove(retry_source_);
  retrying_ = true;
  retry_source_ = g_timeout_add_seconds(retry_delay_s_, &PageRecovery::on_retry_time, this);
  retry_delay_s_ = next_retry_pause_s(retry_delay_s_);
}

void PageRecovery::stop_retrying() {
  if (retry_source_ != 0) g_source_remove(retry_source_);
  retry_source_ = 0;
  retrying_ = false;
}

void PageRecovery::retry() {
  stop_retrying();
  webkit_web_view_reload(view_);
}

}  // namespace platform::gtk
