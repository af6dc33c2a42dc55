// The local asset scheme on WebKitGTK: registered once per web context and answered from the
// application's embedded assets, with the requesting web view's origin fixed at its creation.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "platform/context.hpp"

namespace platform::gtk {

// `context` outlives `web_context`.
void register_asset_scheme(WebKitWebContext* web_context, const Context& context);

// Computes the web view's origin from the address it is created with and keeps it with the view.
void remember_webview_origin(WebKitWebView* view, std::string_view address);

}  // namespace platform::gtk
