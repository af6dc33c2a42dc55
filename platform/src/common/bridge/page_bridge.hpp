// What every web view gets from the backend-free core: the two initialisation scripts, the local
// schemes with their servers, and the page's message channel into the page-to-shell bridge.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/assets.hpp"
#include "request_gate.hpp"

namespace platform::detail {

// A request to a local scheme, already in the scheme's own form ("ipc://localhost/...",
// "asset://localhost/..."): on Windows the backend rewrites "http://<name>." to "<name>://" first.
struct SchemeRequest {
  std::string method;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;
};

// Delivers a scheme server's answer. It may be called after the handler has returned (a deferred
// answer), always on the event-loop thread, and at most once.
using SchemeResponder = std::function<void(HttpResponse)>;

// Who asked, as the backend knows it, never from anything the page itself sends.
struct RequestSource {
  // The web view's origin, computed once from the address it was created with (webview_origin()).
  std::string_view webview_origin;
  // The origin of the document that made the request, as the web view reports it
  // (scheme://host[:port], or "null"). The request is local exactly when this is the local origin of
  // the embedded assets (local_origin_address() without its path).
  std::string_view frame_origin;
  // The label of the window and web view that asked, where the backend knows it.
  std::string_view label = {};
};

using SchemeHandler =
    std::function<void(const SchemeRequest& request, const RequestSource& source, SchemeResponder respond)>;

struct LocalScheme {
  std::string name;  // a valid URI scheme and host label: "asset", "ipc"
  SchemeHandler handler;
};

// How a backend's web view reaches the local schemes from a page.
enum class LocalSchemeForm {
  http_localhost,  // "http://<name>.localhost/..." (WebView2)
  custom_scheme,   // "<name>://localhost/..." (WebKitGTK)
};

struct PageScriptOptions {
  std::string_view os_name;  // "windows", "linux"
  LocalSchemeForm scheme_form = LocalSchemeForm::http_localhost;
  // A JavaScript expression that is a function posting one text to the host's message channel
  // ("window.chrome.webview.postMessage.bind(window.chrome.webview)" on WebView2).
  std::string_view post_message_function;
};

// Runs a script in the document that sent a message (the reply path of the message channel).
using ScriptEvaluator = std::function<void(std::string script)>;

// The answer to one message-channel request: the page runtime settles request `id` with it.
struct MessageReply {
  std::uint64_t id = 0;
  bool ok = false;
  std::string text;
};
using MessageReplier = std::function<void(const MessageReply& reply)>;

// One per application, made when the application is built; shared by every web view.
class PageBridge {
 public:
  virtual ~PageBridge() = default;

  // Initialisation script 1: the page runtime (operating-system name, local-origin scheme, per-run
  // token, bridge components). Runs before any script of every document and frame.
  virtual std::string runtime_script(const PageScriptOptions& options) const = 0;
  // Initialisation script 2: a frozen page-level object whose only function posts a text to the host.
  virtual std::string message_script(const PageScriptOptions& options) const = 0;

  // The local schemes every web view registers, the asset scheme first.
  virtual const std::vector<LocalScheme>& local_schemes() const = 0;

  // A text from a page's message channel, with the sending frame's real origin; `reply` is given the
  // answer, if the request gets one, for the document that sent it.
  virtual void answer_message(std::string_view text, const RequestSource& source, const MessageReplier& reply) = 0;
  // The same, with the answer as the script that settles the request (reply_script()), for a backend that
  // runs scripts in the sending document.
  void on_message(std::string_view text, const RequestSource& source, const ScriptEvaluator& reply);
};

// What the bridge hands a request once its token matched.
struct BridgeServices {
  const AccessRules* rules = nullptr;     // none: the built-in rules, which grant nothing
  const CommandGroups* groups = nullptr;  // none: no built-in command group is registered
  AppCommandHandler app_commands;         // empty: the application answers no command
};

// The bridge of an application whose embedded assets are `assets` (which outlive the bridge, as do the
// rules and groups of `services`), with a fresh per-run token from the operating system's random source.
std::unique_ptr<PageBridge> make_page_bridge(const AssetProvider& assets, BridgeServices services);
// The same with the built-in rules and no command handlers.
std::unique_ptr<PageBridge> make_page_bridge(const AssetProvider& assets);

// The local origin of the embedded assets as the backend's web view reports frame origins
// ("http://asset.localhost" on WebView2, "asset://localhost" on WebKitGTK).
std::string local_assets_origin();

}  // namespace platform::detail
