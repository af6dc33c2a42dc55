// Which request is which kind of permission, and how each is answered. The engine names no origin
// with a request: the site asked about is that of the page shown, as browsers name the top-level site.
#include "page_permissions.hpp"

#include <optional>
#include <utility>

#include "platform/log.hpp"
#include "server_time.hpp"
#include "url/url.hpp"

namespace platform::gtk {
namespace {

using detail::PermissionAnswer;
using detail::PermissionKind;

struct Asked {
  std::vector<PermissionKind> kinds;
  std::string domain;  // storage access: the frame's domain
  std::string detail;  // what the question adds: the key system, or the frame's domain as shown
};

// The kinds a request asks for; nothing for requests this program leaves to the engine.
std::optional<Asked> asked_by(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return Asked{{PermissionKind::notifications}, {}, {}};
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return Asked{{PermissionKind::geolocation}, {}, {}};
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return Asked{{PermissionKind::clipboard_read}, {}, {}};
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media) != FALSE) {
      return Asked{{PermissionKind::screen}, {}, {}};
    }
    Asked asked;
    if (webkit_user_media_permission_is_for_audio_device(media) != FALSE) {
      asked.kinds.push_back(PermissionKind::microphone);
    }
    if (webkit_user_media_permission_is_for_video_device(media) != FALSE) asked.kinds.push_back(PermissionKind::camera);
    if (asked.kinds.empty()) return std::nullopt;
    return asked;
  }
  if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) {
    auto* key_system = WEBKIT_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request);
    const gchar* name = webkit_media_key_system_permission_get_name(key_system);
    return Asked{{PermissionKind::protected_media}, {}, name != nullptr ? name : ""};
  }
  if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) {
    const gchar* domain = webkit_website_data_access_permission_request_get_requesting_domain(
        WEBKIT_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request));
    if (domain == nullptr || *domain == '\0') return std::nullopt;
    return Asked{{PermissionKind::storage_access}, domain, url::domain_to_display(domain)};
  }
  return std::nullopt;
}

// The names of the Permissions API (navigator.permissions.query) for the kinds kept here.
std::optional<PermissionKind> queried_kind(std::string_view name) {
  if (name == "notifications") return PermissionKind::notifications;
  if (name == "geolocation") return PermissionKind::geolocation;
  if (name == "microphone") return PermissionKind::microphone;
  if (name == "camera") return PermissionKind::camera;
  if (name == "clipboard-read") return PermissionKind::clipboard_read;
  return std::nullopt;
}

void decide(WebKitPermissionRequest* request, bool allow) {
  if (allow) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
}

// A click on one of the page's notifications: the game comes to the front, as the player expects.
void on_notification_clicked(WebKitNotification*, gpointer window) {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  gtk_window_present_with_time(GTK_WINDOW(window), native != nullptr ? server_time(native) : GDK_CURRENT_TIME);
}

}  // namespace

PagePermissions::PagePermissions(WebKitWebView* view, GtkWindow* window, PermissionStore& store)
    : view_(view), window_(window), store_(&store) {
  g_signal_connect(view, "permission-request", G_CALLBACK(&PagePermissions::on_permission_request), this);
  g_signal_connect(view, "query-permission-state", G_CALLBACK(&PagePermissions::on_query_permission_state), this);
  g_signal_connect(view, "show-notification", G_CALLBACK(&PagePermissions::on_show_notification), this);
}

PagePermissions::~PagePermissions() {
  g_signal_handlers_disconnect_by_data(view_, this);
  dialog_.reset();
  for (Request& waiting : waiting_) webkit_permission_request_deny(waiting.request.get());
}

gboolean PagePermissions::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self) {
  auto* page = static_cast<PagePermissions*>(self);
  // Pointer lock after a click is the engine's to grant, as in a browser.
  if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return FALSE;
  if (WEBKIT_IS_INSTALL_MISSING_MEDIA_PLUGINS_PERMISSION_REQUEST(request)) {
    // The engine's own wish to install system packages for a codec it lacks, which no page asks
    // for and a game's window does not offer: the package recommends the media packages instead.
    webkit_permission_request_deny(request);
    return TRUE;
  }
  const gchar* address = webkit_web_view_get_uri(view);
  const std::optional<detail::Site> site = detail::site_of(address != nullptr ? address : "");
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    // The names of microphones and cameras, which browsers give without asking to a site that may
    // use one of them.
    const auto allowed = [&](PermissionKind kind) {
      return site && page->store_->answers().answer(site->origin, kind) == PermissionAnswer::allow;
    };
    decide(request, allowed(PermissionKind::microphone) || allowed(PermissionKind::camera));
    return TRUE;
  }
  std::optional<Asked> asked = asked_by(request);
  if (!asked) return FALSE;  // the engine's own answer
  if (!site) {
    // A page without a site of its own (data:, about:blank) cannot be named or remembered.
    log::debug("a permission request of a page without an origin was refused");
    webkit_permission_request_deny(request);
    return TRUE;
  }
  Request waiting{GObjectPtr<WebKitPermissionRequest>(WEBKIT_PERMISSION_REQUEST(g_object_ref(request))), site->origin,
                  asked->kinds, asked->domain, detail::question(site->shown, asked->kinds, asked->detail)};
  if (const std::optional<bool> answer = page->remembered(waiting)) {
    decide(request, *answer);
    return TRUE;
  }
  page->waiting_.push_back(std::move(waiting));
  if (!page->dialog_) page->ask_next();
  return TRUE;
}

std::optional<bool> PagePermissions::remembered(const Request& request) const {
  const std::optional<PermissionAnswer> answer = store_->answers().answer(request.origin, request.kinds, request.domain);
  if (!answer) return std::nullopt;
  return *answer == PermissionAnswer::allow;
}

void PagePermissions::ask_next() {
  // Requests answered by the question before them go without asking again.
  while (!waiting_.empty()) {
    if (const std::optional<bool> answer = remembered(waiting_.front())) {
      decide(waiting_.front().request.get(), *answer);
      waiting_.pop_front();
      continue;
    }
    const std::string question = waiting_.front().question;
    dialog_ = std::make_unique<PermissionDialog>(window_, question, [this](PromptAnswer answer) { on_answer(answer); });
    return;
  }
}

void PagePermissions::on_answer(PromptAnswer answer) {
  Request asked = std::move(waiting_.front());
  waiting_.pop_front();
  if (answer == PromptAnswer::dismissed) {
    // Turned away without an answer: this request and its twins are refused, and the next visit asks.
    webkit_permission_request_deny(asked.request.get());
    std::erase_if(waiting_, [&asked](const Request& other) {
      const bool twin = other.origin == asked.origin && other.kinds == asked.kinds && other.domain == asked.domain;
      if (twin) webkit_permission_request_deny(other.request.get());
      return twin;
    });
  } else {
    const PermissionAnswer kept = answer == PromptAnswer::allow ? PermissionAnswer::allow : PermissionAnswer::block;
    store_->remember(asked.origin, asked.kinds, asked.domain, kept);
    decide(asked.request.get(), answer == PromptAnswer::allow);
  }
  // The dialog has closed and touches nothing of itself after this call (see PermissionDialog).
  dialog_.reset();
  ask_next();
}

gboolean PagePermissions::on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer self) {
  auto* page = static_cast<PagePermissions*>(self);
  const gchar* name = webkit_permission_state_query_get_name(query);
  const std::optional<PermissionKind> kind = queried_kind(name != nullptr ? name : "");
  WebKitSecurityOrigin* origin = webkit_permission_state_query_get_security_origin(query);
  gchar* serialised = origin != nullptr ? webkit_security_origin_to_string(origin) : nullptr;
  const std::optional<detail::Site> site = detail::site_of(serialised != nullptr ? serialised : "");
  g_free(serialised);
  if (!kind || !site) return FALSE;  // the engine's own answer
  const std::optional<PermissionAnswer> answer = page->store_->answers().answer(site->origin, *kind);
  WebKitPermissionState state = WEBKIT_PERMISSION_STATE_PROMPT;
  if (answer == PermissionAnswer::allow) state = WEBKIT_PERMISSION_STATE_GRANTED;
  if (answer == PermissionAnswer::block) state = WEBKIT_PERMISSION_STATE_DENIED;
  webkit_permission_state_query_finish(query, state);
  return TRUE;
}

// The engine shows the notification through the desktop's notification service itself (its default
// handler runs after this one); a click on it reaches the page and, here, brings the window back.
gboolean PagePermissions::on_show_notification(WebKitWebView*, WebKitNotification* notification, gpointer self) {
  auto* page = static_cast<PagePermissions*>(self);
  g_signal_connect_object(notification, "clicked", G_CALLBACK(&on_notification_clicked), page->window_,
                          static_cast<GConnectFlags>(0));
  return FALSE;
}

}  // namespace platform::gtk
