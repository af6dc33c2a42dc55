// The persistent web-view environment: what the page stores through the browser (cookies, local
// storage, IndexedDB, the cache) lives in $XDG_DATA_HOME/<identifier> and is there again next run.
#include "web_context.hpp"

#include <glib/gstdio.h>

#include <filesystem>
#include <string>

#include "downloads.hpp"
#include "local_schemes.hpp"
#include "network_process_modules.hpp"

namespace platform::gtk {
namespace {

// The identifier becomes one path component; anything that would leave the data folder is refused.
bool names_one_folder(const std::string& identifier) {
  return !identifier.empty() && identifier != "." && identifier != ".." &&
         identifier.find('/') == std::string::npos && identifier.find('\0') == std::string::npos;
}

}  // namespace

Result<WebContext> WebContext::create(const Context& context) {
  const std::string& identifier = context.config.identifier;
  if (!names_one_folder(identifier)) {
    return Error("the application identifier `" + identifier + "` cannot name the web view's data folder");
  }
  // g_get_user_data_dir() is $XDG_DATA_HOME, or ~/.local/share when that is unset or empty.
  const std::filesystem::path folder = std::filesystem::path(g_get_user_data_dir()) / identifier;
  const std::string data = folder.string();
  const std::string cache = (folder / "cache").string();
  if (g_mkdir_with_parents(data.c_str(), 0700) != 0) {
    return Error("cannot create the web view's data folder " + data);
  }

  // The engine starts its network process while the context is made (in the cookie manager's call).
  const NetworkProcessModules network_process_modules;
  GObjectPtr<WebKitWebsiteDataManager> manager(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
      WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(), "base-cache-directory",
      cache.c_str(), nullptr)));
  const std::string cookies = (folder / "cookies.sqlite").string();
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
                                               cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

  GObjectPtr<WebKitWebContext> web_context(webkit_web_context_new_with_website_data_manager(manager.get()));
  auto shared_memory = std::make_unique<SharedMemory>(web_context.get());
  connect_downloads(web_context.get());
  auto permissions = std::make_unique<PermissionStore>(folder);
  g_signal_connect(web_context.get(), "initialize-notification-permissions",
                   G_CALLBACK(&WebContext::on_initialize_notification_permissions), permissions.get());
  return WebContext(std::move(web_context), std::move(permissions), std::move(shared_memory));
}

void WebContext::serve_local_schemes(const detail::PageBridge& bridge) {
  if (serves_local_schemes_) return;
  serves_local_schemes_ = true;
  register_local_schemes(context_.get(), bridge);
}

// The engine asks once, before a page first looks at Notification.permission: the remembered
// answers make it "granted" or "denied" from the first line of the page on.
void WebContext::on_initialize_notification_permissions(WebKitWebContext* context, gpointer store) {
  GList* allowed = nullptr;
  GList* blocked = nullptr;
  for (const auto& entry : static_cast<PermissionStore*>(store)->answers().entries()) {
    if (entry.kind != detail::PermissionKind::notifications) continue;
    WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(entry.origin.c_str());
    if (entry.answer == detail::PermissionAnswer::allow) {
      allowed = g_list_prepend(allowed, origin);
    } else {
      blocked = g_list_prepend(blocked, origin);
    }
  }
  webkit_web_context_initialize_notification_permissions(context, allowed, blocked);
  g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
  g_list_free_full(blocked, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

}  // namespace platform::gtk
