// The local schemes on WebKitGTK. Each is a custom scheme whose origin is <name>://localhost; the
// engine hands every request under it to the scheme's server, already in the form the server expects,
// and the server's answer (possibly given later) becomes the response with status, headers and body.
#include "local_schemes.hpp"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <memory>
#include <string>
#include <utility>

#include "backend.hpp"
#include "gobject_ptr.hpp"
#include "platform/assets.hpp"
#include "url/url.hpp"

namespace platform::gtk {
namespace {

// Where a web view keeps the origin its local-scheme responses name, and its label.
constexpr const char* origin_key = "platform-webview-origin";
constexpr const char* label_key = "platform-webview-label";

const char* kept_text(WebKitWebView* view, const char* key, const char* otherwise) {
  const auto* text = view != nullptr ? static_cast<const char*>(g_object_get_data(G_OBJECT(view), key)) : nullptr;
  return text != nullptr ? text : otherwise;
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

// Readable by the document that asked, like every other answer of the schemes: without the CORS header
// a frame of another origin could not tell this answer from no answer at all.
HttpResponse bad_request(const std::string& why, const std::string& frame_origin) {
  const std::string text = "Bad Request: " + why;
  return HttpResponse{400,
                      {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", frame_origin}},
                      std::vector<std::uint8_t>(text.begin(), text.end())};
}

// One request waiting for its server's answer. The engine's request object is held until then; a
// server that drops the responder without answering fails the request instead of leaving it open.
class PendingRequest {
 public:
  explicit PendingRequest(WebKitURISchemeRequest* request)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;
  ~PendingRequest() {
    if (answered_) return;
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "the local server gave no answer");
    webkit_uri_scheme_request_finish_error(request_.get(), error);
    g_error_free(error);
  }

  void answer(const HttpResponse& response) {
    if (answered_) return;  // at most once
    answered_ = true;
    finish(request_.get(), response);
  }

 private:
  GObjectPtr<WebKitURISchemeRequest> request_;
  bool answered_ = false;
};

// The request as the scheme's server takes it, or the reason it cannot be one.
Result<detail::SchemeRequest> convert(WebKitURISchemeRequest* request) {
  detail::SchemeRequest converted;
  const gchar* uri = webkit_uri_scheme_request_get_uri(request);
  if (uri == nullptr) return Error("the request has no address");
  converted.url = uri;
  const gchar* method = webkit_uri_scheme_request_get_http_method(request);
  converted.method = method != nullptr ? method : "GET";

  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) converted.headers.emplace_back(name, value);
  }

  // The engine gives the body as a stream over data it holds already (form data, blobs): read whole.
  GObjectPtr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request));
  if (body) {
    std::uint8_t chunk[1024];
    for (;;) {
      GError* error = nullptr;
      const gssize got = g_input_stream_read(body.get(), chunk, sizeof chunk, nullptr, &error);
      if (got < 0) {
        std::string text = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        return Error("the request body cannot be read: " + text);
      }
      if (got == 0) break;
      converted.body.insert(converted.body.end(), chunk, chunk + got);
    }
  }
  return converted;
}

// The requesting document's origin. A custom-scheme request carries no frame information, so this is
// the Origin header, which the engine itself writes and no page can set (a forbidden header name). It
// is present on every cross-origin request and on every request whose method is not GET or HEAD; a
// request without it counts as coming from an opaque origin, never as the view's own. The Referer is
// not used: a page may choose it among its own addresses, and a sandboxed frame's Referer names its
// parent's address although its origin is opaque.
std::string frame_origin_of(WebKitURISchemeRequest* request) {
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    if (const char* origin = soup_message_headers_get_one(headers, "Origin")) return origin;
  }
  return "null";
}

void on_local_request(WebKitURISchemeRequest* request, gpointer scheme_data) {
  const auto& scheme = *static_cast<const detail::LocalScheme*>(scheme_data);
  auto pending = std::make_shared<PendingRequest>(request);
  const std::string frame_origin = frame_origin_of(request);
  Result<detail::SchemeRequest> converted = convert(request);
  if (!converted) {
    pending->answer(bad_request(converted.error().text(), frame_origin));
    return;
  }
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const std::string view_origin = remembered_webview_origin(view);
  const std::string label = remembered_webview_label(view);
  const detail::RequestSource source{view_origin, frame_origin, label};
  scheme.handler(converted.value(), source, [pending](HttpResponse response) { pending->answer(response); });
}

}  // namespace

void register_local_schemes(WebKitWebContext* web_context, const detail::PageBridge& bridge) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  for (const detail::LocalScheme& scheme : bridge.local_schemes()) {
    webkit_web_context_register_uri_scheme(web_context, scheme.name.c_str(), &on_local_request,
                                           const_cast<detail::LocalScheme*>(&scheme), nullptr);
    // Secure, so that pages served over https may reach the scheme without mixed-content blocking;
    // CORS-enabled, so that the game page's origin may read its answers with cross-origin requests.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.name.c_str());
  }
}

void remember_webview_origin(WebKitWebView* view, std::string_view address, std::string_view label) {
  const url::ParseResult parsed = url::parse(address);
  const std::string origin = parsed ? webview_origin(parsed.value()) : std::string("null");
  g_object_set_data_full(G_OBJECT(view), origin_key, g_strdup(origin.c_str()), g_free);
  g_object_set_data_full(G_OBJECT(view), label_key, g_strndup(label.data(), label.size()), g_free);
}

const char* remembered_webview_origin(WebKitWebView* view) { return kept_text(view, origin_key, "null"); }
const char* remembered_webview_label(WebKitWebView* view) { return kept_text(view, label_key, ""); }

}  // namespace platform::gtk
