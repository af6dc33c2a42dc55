// The page scripts and the message channel on WebKitGTK.
//
// The channel's handler lives in an isolated script world of our own, which page scripts cannot see or
// change. Its script reads the sending document's origin from its own, untouched view of the window
// (self.origin), so a page cannot claim another origin. The page-level function of the message script
// reaches the isolated world through a detached element that only the two scripts know: at document
// start, whichever of them runs second completes a handshake that passes the element over as an
// event's related target (both worlds see the same element through their own wrappers). The answer to a
// message comes back as the reply of its script message, to the isolated world of the very document
// that sent it (a frame's answer reaches that frame, not the top-level document), and from there over
// the same element to the page runtime, as data: no script is evaluated for it.
#include "page_scripts.hpp"

#include <jsc/jsc.h>

#include "bridge/page_scripts.hpp"
#include "session/machine.hpp"

#include <memory>
#include <string>

namespace platform::gtk {
namespace {

constexpr const char* channel_world = "platform-message-channel";
constexpr const char* channel_handler = "platformMessageChannel";
constexpr const char* offer_event = "platform-message-channel-offer";
constexpr const char* request_event = "platform-message-channel-request";
constexpr const char* accepted_event = "platform-message-channel-accepted";
constexpr const char* reply_event = "platform-message-channel-reply";

std::string replace_all(std::string text, std::string_view name, std::string_view value) {
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
    text.replace(at, name.size(), value);
  }
  return text;
}

std::string with_channel_names(std::string script) {
  script = replace_all(std::move(script), "$HANDLER", channel_handler);
  script = replace_all(std::move(script), "$OFFER", offer_event);
  script = replace_all(std::move(script), "$REQUEST", request_event);
  script = replace_all(std::move(script), "$REPLY", reply_event);
  return replace_all(std::move(script), "$ACCEPTED", accepted_event);
}

// In the isolated world: takes the first element offered, forwards every text posted on it with this
// document's origin, and hands each answer back on the element.
std::string isolated_channel_script() {
  return with_channel_names(R"JS((function () {
  "use strict";
  const handler = window.webkit.messageHandlers.$HANDLER;
  const take = function (event) {
    const node = event.relatedTarget;
    if (!(node instanceof Element)) return;
    document.removeEventListener("$OFFER", take, true);
    node.addEventListener("message", function (message) {
      if (typeof message.detail !== "string") return;
      handler.postMessage({origin: self.origin, text: message.detail}).then(function (answer) {
        if (typeof answer === "string") node.dispatchEvent(new CustomEvent("$REPLY", {detail: answer}));
      }, function () {});
    });
    node.dispatchEvent(new Event("$ACCEPTED"));
  };
  document.addEventListener("$OFFER", take, true);
  document.dispatchEvent(new Event("$REQUEST"));
})();)JS");
}

// In the page's world: an expression whose value is the function that posts one text; the answers that
// come back on the element settle the page runtime's requests. Everything it uses is taken before any
// page script runs.
std::string post_message_function() {
  return with_channel_names(R"JS((function () {
  "use strict";
  const dispatch = EventTarget.prototype.dispatchEvent;
  const listen = EventTarget.prototype.addEventListener;
  const forget = EventTarget.prototype.removeEventListener;
  const Focus = FocusEvent;
  const Custom = CustomEvent;
  const parse = JSON.parse;
  const node = document.createElement("span");
  const offer = function () { dispatch.call(document, new Focus("$OFFER", {relatedTarget: node})); };
  listen.call(document, "$REQUEST", offer, true);
  listen.call(node, "$ACCEPTED", function () { forget.call(document, "$REQUEST", offer, true); });
  listen.call(node, "$REPLY", function (event) {
    const shell = window.__SHELL_INTERNALS__;
    if (typeof event.detail !== "string" || !shell) return;
    const answer = parse(event.detail);
    shell.reply(answer.id, answer.ok, answer.text);
  });
  offer();
  return function (text) { dispatch.call(node, new Custom("message", {detail: String(text)})); };
})())JS");
}

void add_script(WebKitUserContentManager* content, const std::string& source, const char* world) {
  WebKitUserScript* script =
      world == nullptr
          ? webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
          : webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

std::string string_property(JSCValue* object, const char* name) {
  GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) return {};
  gchar* text = jsc_value_to_string(value.get());
  std::string copy = text != nullptr ? text : "";
  g_free(text);
  return copy;
}

// The reply is kept until the bridge answers (or lets the answer go unsent, which WebKit then answers
// with undefined); it is given to the isolated world of the document that posted the message.
gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer sink) {
  if (message == nullptr || !jsc_value_is_object(message)) return TRUE;
  const std::string origin = string_property(message, "origin");
  const std::string text = string_property(message, "text");
  std::shared_ptr<WebKitScriptMessageReply> held(webkit_script_message_reply_ref(reply), &webkit_script_message_reply_unref);
  std::shared_ptr<JSCContext> context(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))), &g_object_unref);
  const PageMessageAnswer answer = [held, context](std::string json) {
    GObjectPtr<JSCValue> value(jsc_value_new_string(context.get(), json.c_str()));
    webkit_script_message_reply_return_value(held.get(), value.get());
  };
  (*static_cast<PageMessageSink*>(sink))(text, origin.empty() ? "null" : origin, answer);
  return TRUE;
}

}  // namespace

Result<GObjectPtr<WebKitUserContentManager>> make_page_content(const detail::PageBridge& bridge) {
  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  const std::string post = post_message_function();
  const detail::PageScriptOptions options{"linux", detail::LocalSchemeForm::custom_scheme, post};
  add_script(content.get(), isolated_channel_script(), channel_world);
  add_script(content.get(), bridge.runtime_script(options), nullptr);
  add_script(content.get(), bridge.message_script(options), nullptr);
  // Without a GPU the engine draws without compositing (the web view's settings), and then calls no
  // video frame callback.
  if (!machine().gpu) add_script(content.get(), std::string(detail::page_scripts::video_frame_callbacks()), nullptr);
  if (webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), channel_handler,
                                                                             channel_world) == FALSE) {
    return Error(std::string("the web view refused the page's message channel `") + channel_handler + "`");
  }
  return content;
}

void connect_page_messages(WebKitUserContentManager* content, PageMessageSink* sink) {
  const std::string signal = std::string("script-message-with-reply-received::") + channel_handler;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(&on_script_message), sink);
}

void disconnect_page_messages(WebKitUserContentManager* content, PageMessageSink* sink) {
  g_signal_handlers_disconnect_by_data(content, sink);
}

}  // namespace platform::gtk
