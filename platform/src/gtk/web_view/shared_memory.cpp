#include "shared_memory.hpp"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/log.hpp"
#include "shared_memory_engines.hpp"
#include "web_process/shared_memory_protocol.hpp"

namespace platform::gtk {
namespace {

namespace protocol = shared_memory_protocol;

}  // namespace

std::string shared_memory_extension_folder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !program.is_absolute()) return {};
  return (program.parent_path() / PLATFORM_WEB_PROCESS_FOLDER).string();
}

SharedMemory::SharedMemory(WebKitWebContext* context) : context_(context) {
  const unsigned major = webkit_get_major_version();
  const unsigned minor = webkit_get_minor_version();
  const unsigned micro = webkit_get_micro_version();
  if (!shared_memory_checked_on(major, minor, micro)) {
    log::warning("shared memory stays off: WebKitGTK " + std::to_string(major) + "." + std::to_string(minor) + "." +
                 std::to_string(micro) + " is not an engine it was checked on");
    return;
  }
  const std::string folder = shared_memory_extension_folder();
  std::error_code error;
  if (folder.empty() ||
      !std::filesystem::is_regular_file(std::filesystem::path(folder) / PLATFORM_SHARED_MEMORY_EXTENSION, error)) {
    log::warning("shared memory stays off: no " PLATFORM_SHARED_MEMORY_EXTENSION " in " +
                 (folder.empty() ? std::string("the program's folder") : folder));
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

// Emitted just before each web process starts. The process a page turns out to need is chosen only
// once its response is in, so the UI cannot tell which launch is an isolated page's: every process
// launched while a page navigates may be, and is armed, unless a page is being loaded again because
// its armed process ended (that load must not meet shared memory again).
void SharedMemory::on_initialize_web_extensions(WebKitWebContext* context, gpointer self) {
  auto* memory = static_cast<SharedMemory*>(self);
  const auto& pages = memory->pages_;
  const bool reloading = std::any_of(pages.begin(), pages.end(),
                                     [](const SharedMemoryPage* page) { return page->reload_pending_ || page->reloading_; });
  const bool navigating = std::any_of(pages.begin(), pages.end(),
                                      [](const SharedMemoryPage* page) { return page->navigating_; });
  const bool arm = memory->on_ && navigating && !reloading;
  if (arm) {
    for (SharedMemoryPage* page : pages) {
      if (page->navigating_) page->armed_ = true;
    }
  }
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
  g_signal_connect(view, "decide-policy", G_CALLBACK(&SharedMemoryPage::on_decide_policy), this);
}

SharedMemoryPage::~SharedMemoryPage() {
  g_signal_handlers_disconnect_by_data(view_, this);
  auto& pages = owner_->pages_;
  pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
}

void SharedMemoryPage::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* page = static_cast<SharedMemoryPage*>(self);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      page->navigating_ = true;
      page->target_.clear();
      if (page->reload_pending_) {
        page->reload_pending_ = false;
        page->reloading_ = true;
      } else {
        // A navigation of its own (the page's, the player's): it may be loaded again once more.
        page->reloading_ = false;
        page->reloaded_ = false;
      }
      break;
    case WEBKIT_LOAD_COMMITTED:
    case WEBKIT_LOAD_FINISHED:
      page->navigating_ = false;
      page->reloading_ = false;
      break;
    case WEBKIT_LOAD_REDIRECTED:
      break;
  }
}

// The address a main-frame navigation ends at, once its response is in (after any redirect).
gboolean SharedMemoryPage::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                            WebKitPolicyDecisionType type, gpointer self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (webkit_response_policy_decision_is_main_frame_main_resource(response) == FALSE) return FALSE;
  const gchar* address = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
  static_cast<SharedMemoryPage*>(self)->target_ = address != nullptr ? address : "";
  return FALSE;  // decided by the view's own handler
}

gboolean SharedMemoryPage::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self) {
  auto* page = static_cast<SharedMemoryPage*>(self);
  page->navigating_ = false;
  page->reloading_ = false;
  return FALSE;
}

bool SharedMemoryPage::reload_without_shared_memory(WebKitWebProcessTerminationReason reason) {
  // The extension ends a process as a crash looks; the engine's memory limit and the API are other ends.
  if (reason != WEBKIT_WEB_PROCESS_CRASHED || !armed_) return false;
  armed_ = false;
  if (reloaded_) return false;
  // A committed page is the back-forward list's current entry and is reloaded as it stands; a
  // navigation that had not committed yet is loaded anew (a reload would load the page before it).
  const bool committed = !navigating_;
  const std::string target = target_;
  if (!committed && target.empty()) return false;
  reloaded_ = true;
  reload_pending_ = true;
  navigating_ = false;
  if (committed) {
    webkit_web_view_reload(view_);
  } else {
    webkit_web_view_load_uri(view_, target.c_str());
  }
  return true;
}

}  // namespace platform::gtk
