// The asset scheme on WebKitGTK. Its local origin is <scheme>://localhost; every request under it is
// answered by the platform's asset server with status, headers and body.
#include "asset_scheme.hpp"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <string>

#include "backend.hpp"
#include "gobject_ptr.hpp"
#include "platform/assets.hpp"
#include "url/url.hpp"

namespace platform::gtk {
namespace {

// Where a web view keeps the origin its asset responses name.
constexpr const char* origin_key = "platform-webview-origin";

const char* webview_origin_of(WebKitWebView* view) {
  const auto* origin = view != nullptr ? static_cast<const char*>(g_object_get_data(G_OBJECT(view), origin_key)) : nullptr;
  return origin != nullptr ? origin : "null";
}

void finish(WebKitURISchemeRequest* request, const HttpResponse& answer) {
  GBytes* body = g_bytes_new(answer.body.data(), answer.body.size());
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  g_bytes_unref(body);
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(answer.body.size())));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);

  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    // The engine takes the type of the body from here, not from the header list.
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(response.get(), value.c_str());
    }
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void on_asset_request(WebKitURISchemeRequest* request, gpointer context) {
  const AssetProvider* assets = static_cast<const Context*>(context)->assets.get();
  const char* origin = webview_origin_of(webkit_uri_scheme_request_get_web_view(request));
  if (assets == nullptr) {
    const std::string text = "the application has no embedded assets";
    finish(request, HttpResponse{500, {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", origin}},
                                  std::vector<std::uint8_t>(text.begin(), text.end())});
    return;
  }
  finish(request, serve_request(*assets, webkit_uri_scheme_request_get_uri(request), origin, asset_scheme));
}

}  // namespace

void register_asset_scheme(WebKitWebContext* web_context, const Context& context) {
  const std::string scheme(asset_scheme);
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), &on_asset_request,
                                         const_cast<Context*>(&context), nullptr);
  // Secure, so that pages served over https may read the assets without mixed-content blocking;
  // CORS-enabled, so that the game page's origin may read them with cross-origin requests.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

void remember_webview_origin(WebKitWebView* view, std::string_view address) {
  const url::ParseResult parsed = url::parse(address);
  const std::string origin = parsed ? webview_origin(parsed.value()) : std::string("null");
  g_object_set_data_full(G_OBJECT(view), origin_key, g_strdup(origin.c_str()), g_free);
}

}  // namespace platform::gtk

namespace platform::detail {

std::string local_origin_address(std::string_view path) {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return std::string(asset_scheme) + "://localhost/" + std::string(path);
}

}  // namespace platform::detail
