// The web-view environment shared by the windows of one application: the browsing data kept in a
// per-user folder named after the application identifier, the player's answers to the page's
// permission requests beside it, the local schemes and the downloads.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "bridge/page_bridge.hpp"
#include "gobject_ptr.hpp"
#include "permissions/permission_store.hpp"
#include "platform/context.hpp"
#include "platform/result.hpp"
#include "shared_memory.hpp"

namespace platform::gtk {

class WebContext {
 public:
  // `context` outlives the web context. Starts the engine's network process.
  static Result<WebContext> create(const Context& context);

  // The local schemes, answered by the bridge's servers; before the first web view. `bridge` outlives
  // the web context.
  void serve_local_schemes(const detail::PageBridge& bridge);

  WebKitWebContext* get() const { return context_.get(); }
  PermissionStore& permissions() const { return *permissions_; }
  SharedMemory& shared_memory() const { return *shared_memory_; }

 private:
  WebContext(GObjectPtr<WebKitWebContext> context, std::unique_ptr<PermissionStore> permissions,
             std::unique_ptr<SharedMemory> shared_memory)
      : context_(std::move(context)), permissions_(std::move(permissions)), shared_memory_(std::move(shared_memory)) {}
  static void on_initialize_notification_permissions(WebKitWebContext* context, gpointer store);

  GObjectPtr<WebKitWebContext> context_;
  bool serves_local_schemes_ = false;
  // Its address is the engine's signal data: it stays put when the web context moves.
  std::unique_ptr<PermissionStore> permissions_;
  std::unique_ptr<SharedMemory> shared_memory_;  // the same
};

}  // namespace platform::gtk
