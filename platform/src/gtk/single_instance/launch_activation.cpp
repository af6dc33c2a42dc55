#include "launch_activation.hpp"

#include <charconv>
#include <cstdlib>

#include "handover_client.hpp"

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace platform::gtk {
namespace {

// The token of the launch being handled; only the event-loop thread touches it.
std::optional<std::string> pending;

// This process's own launch tokens, taken out of the environment before any process was started.
detail::LaunchActivation own;

bool on_wayland() {
#ifdef GDK_WINDOWING_WAYLAND
  return GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default());
#else
  return false;
#endif
}

// A Wayland compositor raises a window for an xdg-activation token; launchers that know only the
// older protocol pass the same token as a startup id. An X server's window manager knows startup ids.
std::string token_for_this_display(const detail::LaunchActivation& activation) {
  if (on_wayland() && !activation.activation_token.empty()) return activation.activation_token;
  return activation.startup_id;
}

}  // namespace

void take_own_launch_tokens() {
  own = launch_activation_from_environment();
  unsetenv(activation_token_variable);
  unsetenv(startup_id_variable);
}

void adopt_own_launch_tokens() {
  const std::string token = token_for_this_display(own);
  if (token.empty()) return;
  GdkDisplay* display = gdk_display_get_default();
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(display)) gdk_wayland_display_set_startup_notification_id(display, token.c_str());
#endif
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(display)) gdk_x11_display_set_startup_notification_id(display, token.c_str());
#endif
}

LaunchActivationScope::LaunchActivationScope(const detail::LaunchActivation& activation) {
  std::string token = token_for_this_display(activation);
  if (!token.empty()) pending = std::move(token);
}

LaunchActivationScope::~LaunchActivationScope() {
  if (!pending) return;
  // No window took the token: the launcher still waits for the launch to be reported as done (on
  // X11 the "remove" message; a Wayland compositor ends the sequence of a token that is not used
  // when it expires, and GDK sends nothing there).
  gdk_notify_startup_complete_with_id(pending->c_str());
  pending.reset();
}

std::optional<guint32> startup_id_time(const std::string& startup_id) {
  const std::size_t at = startup_id.rfind("_TIME");
  if (at == std::string::npos) return std::nullopt;
  const char* begin = startup_id.data() + at + 5;
  const char* end = startup_id.data() + startup_id.size();
  guint32 time = 0;
  const auto [stop, error] = std::from_chars(begin, end, time);
  if (error != std::errc() || stop != end || begin == end) return std::nullopt;
  return time;
}

void present_for_launch(GtkWindow* window, guint32 fallback_time) {
  if (!pending) {
    gtk_window_present_with_time(window, fallback_time);
    return;
  }
  const std::string token = std::move(*pending);
  pending.reset();
  // Set before presenting: GTK then raises the window with the token (Wayland: xdg_activation_v1
  // activate; X11: the window's _NET_STARTUP_ID) and reports the startup sequence complete.
  gtk_window_set_startup_id(window, token.c_str());
  gtk_window_present_with_time(window, on_wayland() ? GDK_CURRENT_TIME : startup_id_time(token).value_or(fallback_time));
}

}  // namespace platform::gtk
