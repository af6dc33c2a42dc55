// The web-view environment shared by the windows of one application: the browsing data kept in a
// per-user folder named after the application identifier, the local schemes and the downloads.
#pragma once

#include <webkit2/webkit2.h>

#include "bridge/page_bridge.hpp"
#include "gobject_ptr.hpp"
#include "platform/context.hpp"
#include "platform/result.hpp"

namespace platform::gtk {

class WebContext {
 public:
  // `context` and `bridge` outlive the web context; the bridge's servers answer the local schemes.
  static Result<WebContext> create(const Context& context, const detail::PageBridge& bridge);

  WebKitWebContext* get() const { return context_.get(); }

 private:
  explicit WebContext(GObjectPtr<WebKitWebContext> context) : context_(std::move(context)) {}
  GObjectPtr<WebKitWebContext> context_;
};

}  // namespace platform::gtk
