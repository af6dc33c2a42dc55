// The web-view environment shared by the windows of one application: the browsing data kept in a
// per-user folder named after the application identifier, and the local asset scheme.
#pragma once

#include <webkit2/webkit2.h>

#include "gobject_ptr.hpp"
#include "platform/context.hpp"
#include "platform/result.hpp"

namespace platform::gtk {

class WebContext {
 public:
  // `context` outlives the web context: it answers the asset scheme's requests.
  static Result<WebContext> create(const Context& context);

  WebKitWebContext* get() const { return context_.get(); }

 private:
  explicit WebContext(GObjectPtr<WebKitWebContext> context) : context_(std::move(context)) {}
  GObjectPtr<WebKitWebContext> context_;
};

}  // namespace platform::gtk
