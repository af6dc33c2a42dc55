// GTK windows with a WebKitGTK web view. Sizes are GTK's logical units: on a scaled display GDK
// multiplies them by the monitor's scale itself.
#include "native_window.hpp"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "bridge/bridge_request.hpp"
#include "gobject_ptr.hpp"
#include "recovery/page_recovery.hpp"
#include "recovery/view_release.hpp"
#include "server_time.hpp"
#include "session/machine.hpp"
#include "single_instance/launch_activation.hpp"
#include "web_view/cache_writes.hpp"
#include "web_view/downloads.hpp"
#include "web_view/local_schemes.hpp"
#include "web_view/page_leave.hpp"
#include "web_view/shortcut_keys.hpp"
#include "web_view/web_platform.hpp"

namespace platform::gtk {
namespace {

// Marks the GTK windows that are ours, among the toplevels of the process.
constexpr const char* native_window_key = "platform-native-window";

int logical_pixels(double size) { return static_cast<int>(std::lround(size)); }

// Destroys `widget` later if it still exists then.
std::function<void()> destroy_later(GtkWidget* widget) {
  auto* weak = g_new0(GWeakRef, 1);
  g_weak_ref_init(weak, widget);
  std::shared_ptr<GWeakRef> ref(weak, [](GWeakRef* held) {
    g_weak_ref_clear(held);
    g_free(held);
  });
  return [ref] {
    GObjectPtr<GtkWidget> alive(static_cast<GtkWidget*>(g_weak_ref_get(ref.get())));
    if (alive) gtk_widget_destroy(alive.get());
  };
}

// The engine's settings for every web view: no developer tools, media may play without a gesture,
// the web platform as a browser has it (web_platform.hpp).
// Without a GPU the engine's GPU path would run on Mesa's software rasteriser (shaders compiled with
// LLVM and a pool of raster threads in the web process, for twice the memory); its CPU path draws the
// same pages, WebGL included, with less of both. Where a GPU exists the engine's own choice stays.
GObjectPtr<WebKitSettings> make_settings() {
  GObjectPtr<WebKitSettings> settings(webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE, "media-playback-requires-user-gesture", FALSE, nullptr));
  enable_web_platform(settings.get());
  if (!machine().gpu) {
    webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  return settings;
}

GObjectPtr<WebKitWebsitePolicies> make_policies() {
  return GObjectPtr<WebKitWebsitePolicies>(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
}

// The minimum is the web view's own: GTK adds whatever the window draws around it (on Wayland the
// title bar and shadows it draws itself) before it tells the window manager. A minimum given to the
// window as a geometry hint would count those in on Wayland, and the client area could shrink below it.
void apply_size_limits(GtkWindow* window, GtkWidget* view, const WindowDescription::Settings& settings) {
  GdkGeometry geometry{};
  int hints = 0;
  if (settings.min_inner_size) {
    gtk_widget_set_size_request(view, logical_pixels(settings.min_inner_size->width),
                                logical_pixels(settings.min_inner_size->height));
  }
  if (settings.max_inner_size) {
    geometry.max_width = logical_pixels(settings.max_inner_size->width);
    geometry.max_height = logical_pixels(settings.max_inner_size->height);
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints != 0) gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
}

void apply_icon(GtkWindow* window, const Image* icon) {
  if (icon == nullptr || icon->width == 0 || icon->height == 0 ||
      icon->rgba.size() != std::size_t{icon->width} * icon->height * 4) {
    return;
  }
  GBytes* pixels = g_bytes_new(icon->rgba.data(), icon->rgba.size());
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8,
                                                         static_cast<int>(icon->width),
                                                         static_cast<int>(icon->height),
                                                         static_cast<int>(icon->width * 4)));
  g_bytes_unref(pixels);
  gtk_window_set_icon(window, pixbuf.get());
}

}  // namespace

Result<std::unique_ptr<detail::NativeWindow>> GtkNativeWindow::create(const detail::NativeWindowSpec& spec,
                                                                     const WebContext& web_context,
                                                                     detail::WindowEvents& events) {
  const WindowDescription::Settings& settings = spec.settings;
  Result<GObjectPtr<WebKitUserContentManager>> page_content = make_page_content(events.page_bridge());
  if (!page_content) return page_content.error();
  const GObjectPtr<WebKitUserContentManager> content = std::move(page_content.value());
  prepare_page_leave(content.get());
  std::unique_ptr<GtkNativeWindow> self(new GtkNativeWindow(settings.label, events));

  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  self->window_ = widget;
  gtk_window_set_title(window, settings.title.c_str());
  gtk_window_set_default_size(window, logical_pixels(settings.inner_size.width),
                              logical_pixels(settings.inner_size.height));
  gtk_window_set_resizable(window, settings.resizable ? TRUE : FALSE);
  apply_icon(window, spec.icon);
  if (settings.maximized) gtk_window_maximize(window);

  const GObjectPtr<WebKitSettings> engine_settings = make_settings();
  const GObjectPtr<WebKitWebsitePolicies> policies = make_policies();
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context.get(), "settings",
                                            engine_settings.get(), "website-policies", policies.get(),
                                            "user-content-manager", content.get(), nullptr));
  self->view_ = WEBKIT_WEB_VIEW(view);
  gtk_container_add(GTK_CONTAINER(window), view);
  apply_size_limits(window, view, settings);
  remember_webview_origin(self->view_, spec.address, settings.label);
  attach_download_handler(self->view_, events);
  watch_cache_writes(self->view_);

  GtkNativeWindow* owner = self.get();
  self->message_sink_ = [owner](std::string_view text, std::string_view frame_origin, const PageMessageAnswer& answer) {
    owner->on_page_message(text, frame_origin, answer);
  };
  connect_page_messages(content.get(), &self->message_sink_);
  self->drop_target_ = std::make_unique<FileDropTarget>(view, settings.label, events);
  g_signal_connect(widget, "destroy", G_CALLBACK(&GtkNativeWindow::on_destroy), owner);
  g_signal_connect(widget, "delete-event", G_CALLBACK(&GtkNativeWindow::on_delete), owner);
  g_object_set_data(G_OBJECT(widget), native_window_key, owner);
  follow_full_screen(self->view_);
  attach_shortcut_keys(self->view_);
  self->shared_memory_ = web_context.shared_memory().follow(self->view_);
  self->recovery_ = std::make_unique<PageRecovery>(self->view_);
  self->permissions_ = std::make_unique<PagePermissions>(self->view_, window, web_context.permissions());
  self->hung_page_ = std::make_unique<HungPageWatch>(self->view_);
  g_signal_connect(view, "decide-policy", G_CALLBACK(&GtkNativeWindow::on_decide_policy), owner);
  g_signal_connect(view, "create", G_CALLBACK(&GtkNativeWindow::on_create), owner);
  g_signal_connect(view, "close", G_CALLBACK(&GtkNativeWindow::on_close), owner);

  webkit_web_view_load_uri(self->view_, spec.address.c_str());
  gtk_widget_show(view);
  if (settings.visible) {
    gtk_widget_show(widget);
    if (settings.focused) gtk_window_present(window);
  }
  return std::unique_ptr<detail::NativeWindow>(std::move(self));
}

// However the window ends (the user, a signal, the program's own exit), its page leaves as a closed
// tab's does before the window is destroyed; the backend waits for that before the engine goes.
GtkNativeWindow::~GtkNativeWindow() {
  if (window_ == nullptr) return;
  GtkWidget* window = window_;
  WebKitWebView* view = view_;
  detach_signals();
  if (view != nullptr) {
    leave_page_and_destroy(window, view);
  } else {
    gtk_widget_destroy(window);
  }
}

void GtkNativeWindow::detach_signals() {
  g_signal_handlers_disconnect_by_data(window_, this);
  g_object_set_data(G_OBJECT(window_), native_window_key, nullptr);
  detach_view();
  window_ = nullptr;
}

// The window goes for the core at once: a launch that comes meanwhile finds no window to show, and the
// exit follows. Its page leaves afterwards, in the destructor.
void GtkNativeWindow::close() {
  if (window_ == nullptr) return;
  GtkWidget* widget = window_;
  if (view_ == nullptr) {
    gtk_widget_destroy(widget);  // on_destroy reports the end
    return;
  }
  // The core drops this object in the call: nothing of it may be touched afterwards.
  const std::string label = label_;
  detail::WindowEvents* events = events_;
  events->window_destroyed(label);
}

std::size_t GtkNativeWindow::close_all() {
  std::vector<GtkNativeWindow*> windows;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    if (auto* window = static_cast<GtkNativeWindow*>(g_object_get_data(G_OBJECT(item->data), native_window_key))) {
      windows.push_back(window);
    }
  }
  g_list_free(toplevels);
  for (GtkNativeWindow* window : windows) window->close();
  return windows.size();
}

// From here on nothing of the web view reaches this object: its signals, messages and pending removal.
void GtkNativeWindow::detach_view() {
  if (remove_view_source_ != 0) g_source_remove(remove_view_source_);
  remove_view_source_ = 0;
  if (view_ == nullptr) return;
  drop_target_.reset();
  hung_page_.reset();
  recovery_.reset();
  shared_memory_.reset();
  permissions_.reset();
  disconnect_page_messages(webkit_web_view_get_user_content_manager(view_), &message_sink_);
  g_signal_handlers_disconnect_by_data(view_, this);
  view_ = nullptr;
}

// A close as the user asks for it.
gboolean GtkNativeWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkNativeWindow*>(self)->close();
  return TRUE;
}

void GtkNativeWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<GtkNativeWindow*>(self);
  window->detach_signals();
  // The core drops this object in the call: nothing of it may be touched afterwards.
  const std::string label = window->label_;
  window->events_->window_destroyed(label);
}

// Top-level navigations pass the navigation check; frame navigations do not. WebKitGTK tells the main
// frame apart only for responses, so the check runs on the main frame's main resource before any of it
// is shown or saved: a refusal leaves the page where it was. Redirects are followed by the engine, and
// the check sees the address the navigation finally answered from.
gboolean GtkNativeWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer self) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // A link or form aimed at a new window: nothing opens, and the page stays where it is.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // the engine's default
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (webkit_response_policy_decision_is_main_frame_main_resource(response) == FALSE) return FALSE;
  const gchar* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
  if (static_cast<GtkNativeWindow*>(self)->events_->navigation_allowed(uri != nullptr ? uri : "")) {
    return FALSE;  // the engine's default: show the document, or download what it cannot show
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// window.open and every other request for a new web view: none is given, so the call returns null.
GtkWidget* GtkNativeWindow::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// window.close() in the top-level document: the web view goes, the window stays (empty) until the user
// closes it. The view is removed once the engine has finished emitting the request.
void GtkNativeWindow::on_close(WebKitWebView*, gpointer self) {
  auto* window = static_cast<GtkNativeWindow*>(self);
  if (window->remove_view_source_ == 0) window->remove_view_source_ = g_idle_add(&GtkNativeWindow::remove_view, window);
}

gboolean GtkNativeWindow::remove_view(gpointer self) {
  auto* window = static_cast<GtkNativeWindow*>(self);
  window->remove_view_source_ = 0;
  WebKitWebView* view = window->view_;
  window->detach_view();
  if (view != nullptr) when_view_may_go(view, destroy_later(GTK_WIDGET(view)));
  return G_SOURCE_REMOVE;
}

// The answer goes back as the message's reply, so it reaches the document that sent the request, a
// frame's included, and is dropped by the engine when that document is gone.
void GtkNativeWindow::on_page_message(std::string_view text, std::string_view frame_origin,
                                      const PageMessageAnswer& answer) {
  if (view_ == nullptr) return;
  const detail::RequestSource source{remembered_webview_origin(view_), frame_origin, label_};
  events_->page_bridge().answer_message(
      text, source, [answer](const detail::MessageReply& reply) { answer(detail::reply_json(reply)); });
}

Status GtkNativeWindow::require_window() const {
  if (window_ == nullptr) return Error("the window `" + label_ + "` no longer exists");
  return {};
}

Status GtkNativeWindow::show() {
  if (Status alive = require_window(); !alive) return alive;
  gtk_widget_show(window_);
  return {};
}

Status GtkNativeWindow::hide() {
  if (Status alive = require_window(); !alive) return alive;
  gtk_widget_hide(window_);
  return {};
}

Status GtkNativeWindow::set_focus() {
  if (Status alive = require_window(); !alive) return alive;
  if (gtk_widget_get_visible(window_) == FALSE) return {};
  // Presenting would also restore a minimized window, which is meant to stay minimized.
  GdkWindow* native = gtk_widget_get_window(window_);
  if (native != nullptr && (gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED) != 0) return {};
  // Window managers that prevent focus stealing compare the request's time with the user's last
  // input; the X server's current time is what an answer to a fresh launch should carry when the
  // launch brought no time of its own. A Wayland compositor goes by the launch's token instead.
  present_for_launch(GTK_WINDOW(window_), native != nullptr ? server_time(native) : GDK_CURRENT_TIME);
  return {};
}

Status GtkNativeWindow::minimize() {
  if (Status alive = require_window(); !alive) return alive;
  gtk_window_iconify(GTK_WINDOW(window_));
  return {};
}

Status GtkNativeWindow::maximize() {
  if (Status alive = require_window(); !alive) return alive;
  gtk_window_maximize(GTK_WINDOW(window_));
  return {};
}

std::string GtkNativeWindow::title() const {
  if (window_ == nullptr) return {};
  const gchar* title = gtk_window_get_title(GTK_WINDOW(window_));
  return title != nullptr ? title : "";
}

bool GtkNativeWindow::is_visible() const { return window_ != nullptr && gtk_widget_get_visible(window_) != FALSE; }

}  // namespace platform::gtk
