#include "shared_memory.hpp"

#include <algorithm>
#include <string_view>

#include "beside_program.hpp"
#include "platform/log.hpp"
#include "shared_memory_engines.hpp"
#include "web_process/shared_memory_protocol.hpp"

namespace platform::gtk {

namespace protocol = shared_memory_protocol;

SharedMemory::SharedMemory(WebKitWebContext* context) : context_(context) {
  const unsigned major = webkit_get_major_version();
  const unsigned minor = webkit_get_minor_version();
  const unsigned micro = webkit_get_micro_version();
  if (!shared_memory_checked_on(major, minor, micro)) {
    log::warning("shared memory stays off: WebKitGTK " + std::to_string(major) + "." + std::to_string(minor) + "." +
                 std::to_string(micro) + " is not an engine it was checked on");
    return;
  }
  const std::string folder = folder_beside_program(PLATFORM_WEB_PROCESS_FOLDER, PLATFORM_SHARED_MEMORY_EXTENSION);
  if (folder.empty()) {
    log::warning("shared memory stays off: no " PLATFORM_WEB_PROCESS_FOLDER "/" PLATFORM_SHARED_MEMORY_EXTENSION
                 " beside the program");
    return;
  }
  webkit_web_context_set_web_extensions_directory(context, folder.c_str());
  g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(&SharedMemory::on_initialize_web_extensions),
                   this);
  g_signal_connect(context, "user-message-received", G_CALLBACK(&SharedMemory::on_message), this);
  on_ = true;
}

SharedMemory::~SharedMemory() { g_signal_handlers_disconnect_by_data(context_, this); }

std::unique_ptr<SharedMemoryPage> SharedMemory::follow(WebKitWebView* view) {
  return std::make_unique<SharedMemoryPage>(*this, view);
}

// Emitted as each web process starts. The process a page turns out to need is chosen only once its
// response is in, so the program cannot tell which launch is an isolated page's: every process
// launched while a page navigates may be, and may share memory, unless a page is being loaded again
// because one of its windows was not isolated in such a process (that load must not meet shared
// memory again).
void SharedMemory::on_initialize_web_extensions(WebKitWebContext* context, gpointer self) {
  auto* memory = static_cast<SharedMemory*>(self);
  const auto& pages = memory->pages_;
  const bool reloading = std::any_of(pages.begin(), pages.end(),
                                     [](const SharedMemoryPage* page) { return page->navigation_.reload_under_way(); });
  const bool navigating = std::any_of(pages.begin(), pages.end(),
                                      [](const SharedMemoryPage* page) { return page->navigation_.launch_may_share(); });
  const bool arm = memory->on_ && navigating && !reloading;
  webkit_web_context_set_web_extensions_initialization_user_data(context, g_variant_new_boolean(arm ? TRUE : FALSE));
}

// The engine gave an isolated window shared memory by itself: it is left to do so.
gboolean SharedMemory::on_message(WebKitWebContext*, WebKitUserMessage* message, gpointer self) {
  if (std::string_view(webkit_user_message_get_name(message)) != protocol::engine_shares_memory) return FALSE;
  auto* memory = static_cast<SharedMemory*>(self);
  if (memory->on_) log::debug("the engine shares memory with isolated pages itself: no process is armed any more");
  memory->on_ = false;
  return TRUE;
}

SharedMemoryPage::SharedMemoryPage(SharedMemory& owner, WebKitWebView* view) : owner_(&owner), view_(view) {
  owner_->pages_.push_back(this);
  g_signal_connect(view, "load-changed", G_CALLBACK(&SharedMemoryPage::on_load_changed), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(&SharedMemoryPage::on_load_failed), this);
  g_signal_connect(view, "user-message-received", G_CALLBACK(&SharedMemoryPage::on_message), this);
}

SharedMemoryPage::~SharedMemoryPage() {
  g_signal_handlers_disconnect_by_data(view_, this);
  auto& pages = owner_->pages_;
  pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
}

void SharedMemoryPage::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto& navigation = static_cast<SharedMemoryPage*>(self)->navigation_;
  switch (event) {
    case WEBKIT_LOAD_STARTED: navigation.load_started(); break;
    case WEBKIT_LOAD_COMMITTED:
    case WEBKIT_LOAD_FINISHED: navigation.load_ended(); break;
    case WEBKIT_LOAD_REDIRECTED: break;
  }
}

gboolean SharedMemoryPage::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self) {
  static_cast<SharedMemoryPage*>(self)->navigation_.load_ended();
  return FALSE;
}

// The page's window was not cross-origin isolated in a process that shares memory, and that process
// waits, running none of the window's scripts, for its end. Ended on purpose (neither a crash nor
// counted as one), and the page, committed by then, is loaded again in a process without shared
// memory, once per navigation. A second time within one navigation something else is wrong: the
// process is left to end itself, which is a crash like any other.
gboolean SharedMemoryPage::on_message(WebKitWebView*, WebKitUserMessage* message, gpointer self) {
  if (std::string_view(webkit_user_message_get_name(message)) != protocol::window_not_isolated) return FALSE;
  auto* page = static_cast<SharedMemoryPage*>(self);
  if (!page->navigation_.reload_for_window_not_isolated()) return TRUE;
  webkit_web_view_terminate_web_process(page->view_);
  webkit_web_view_reload(page->view_);
  return TRUE;
}

}  // namespace platform::gtk
