// Follows the responses of every web view; the close waits for the batch the last one the engine may
// keep joined.
#include "cache_writes.hpp"

#include <glib.h>

#include <algorithm>
#include <optional>

namespace platform::gtk {
namespace {

// The engine's batch delay (one second, see the header) and the time its write of a game's files
// takes on a busy machine.
constexpr std::chrono::milliseconds cache_write_time{1000 + 300};

// The one network process serves every view of the program: the latest response of any of them.
std::optional<std::chrono::steady_clock::time_point> last_response;

// Whether the engine may keep `resource`'s response on disk: a response received over HTTP, not marked
// no-store (RFC 9111, 5.2.2.5), which the engine never writes.
bool may_be_cached(WebKitWebResource* resource) {
  WebKitURIResponse* response = webkit_web_resource_get_response(resource);
  if (response == nullptr) return false;
  const gchar* uri = webkit_uri_response_get_uri(response);
  if (uri == nullptr || (g_str_has_prefix(uri, "http:") == FALSE && g_str_has_prefix(uri, "https:") == FALSE)) {
    return false;
  }
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* control = headers != nullptr ? soup_message_headers_get_list(headers, "Cache-Control") : nullptr;
  if (control == nullptr) return true;
  GHashTable* directives = soup_header_parse_param_list(control);
  const bool no_store = g_hash_table_contains(directives, "no-store") != FALSE;
  soup_header_free_param_list(directives);
  return !no_store;
}

void on_resource_finished(WebKitWebResource* resource, gpointer) {
  if (may_be_cached(resource)) last_response = std::chrono::steady_clock::now();
}

void on_resource_load_started(WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest*, gpointer) {
  g_signal_connect(resource, "finished", G_CALLBACK(&on_resource_finished), nullptr);
}

gboolean on_timeout(gpointer done) {
  *static_cast<bool*>(done) = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

void watch_cache_writes(WebKitWebView* view) {
  g_signal_connect(view, "resource-load-started", G_CALLBACK(&on_resource_load_started), nullptr);
}

void wait_for_cache_writes(std::chrono::steady_clock::time_point deadline) {
  if (!last_response) return;
  const auto written = std::min(*last_response + cache_write_time, deadline);
  const auto now = std::chrono::steady_clock::now();
  if (written <= now) return;
  bool done = false;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(written - now);
  g_timeout_add(static_cast<guint>(wait.count()), &on_timeout, &done);
  while (!done) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace platform::gtk
