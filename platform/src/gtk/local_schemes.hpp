// The local schemes on WebKitGTK ("asset", "ipc", ...): each registered once per web context as a
// custom scheme reached at <name>://localhost and answered by the platform's server for it, with
// the requesting web view's origin fixed at its creation.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "page_bridge.hpp"

namespace platform::gtk {

// Registers every scheme of `bridge.local_schemes()`; `bridge` outlives `web_context`.
void register_local_schemes(WebKitWebContext* web_context, const detail::PageBridge& bridge);

// Computes the web view's origin from the address it is created with and keeps it with the view.
void remember_webview_origin(WebKitWebView* view, std::string_view address);

// The origin kept by remember_webview_origin(), "null" when none was kept.
const char* remembered_webview_origin(WebKitWebView* view);

}  // namespace platform::gtk
