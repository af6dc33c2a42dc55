// The local schemes on WebKitGTK ("asset", "ipc", ...): each registered once per web context as a
// custom scheme reached at <name>://localhost and answered by the platform's server for it, with
// the requesting web view's origin fixed at its creation.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "bridge/page_bridge.hpp"

namespace platform::gtk {

// Registers every scheme of `bridge.local_schemes()`; `bridge` outlives `web_context`.
void register_local_schemes(WebKitWebContext* web_context, const detail::PageBridge& bridge);

// Computes the web view's origin from the address it is created with and keeps it with the view,
// together with the view's label.
void remember_webview_origin(WebKitWebView* view, std::string_view address, std::string_view label);

// What remember_webview_origin() kept: the origin ("null" when none was kept) and the label ("").
const char* remembered_webview_origin(WebKitWebView* view);
const char* remembered_webview_label(WebKitWebView* view);

}  // namespace platform::gtk
