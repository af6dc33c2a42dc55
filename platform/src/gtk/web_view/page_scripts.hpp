// What every WebKitGTK web view runs in its pages: the bridge's two initialisation scripts in every
// frame at document start, and the page's message channel into the bridge, which learns each sender's
// origin from the engine rather than from the page.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

#include "bridge/page_bridge.hpp"
#include "gobject_ptr.hpp"
#include "platform/result.hpp"

namespace platform::gtk {

// Hands the answer to a message (reply_json()) back to the document that sent it; at most once.
using PageMessageAnswer = std::function<void(std::string json)>;
// A text from a page's message channel, the origin of the document that sent it, and its way back.
using PageMessageSink =
    std::function<void(std::string_view text, std::string_view frame_origin, const PageMessageAnswer& answer)>;

// The user content of one web view: the scripts of `bridge` and the message channel, whose messages
// go to `sink` (which stays alive) from connect_page_messages() until disconnect_page_messages().
// Fails when the engine refuses the channel.
Result<GObjectPtr<WebKitUserContentManager>> make_page_content(const detail::PageBridge& bridge);
void connect_page_messages(WebKitUserContentManager* content, PageMessageSink* sink);
void disconnect_page_messages(WebKitUserContentManager* content, PageMessageSink* sink);

}  // namespace platform::gtk
