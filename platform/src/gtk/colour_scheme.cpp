#include "colour_scheme.hpp"

#include <gtk/gtk.h>

#include "session/machine.hpp"

namespace platform::gtk {
namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
constexpr const char* appearance = "org.freedesktop.appearance";
constexpr const char* colour_scheme_key = "color-scheme";

// The portal's values: 0 no preference, 1 prefer dark, 2 prefer light.
constexpr guint32 prefer_dark = 1;
constexpr guint32 prefer_light = 2;

}  // namespace

DesktopColourScheme::DesktopColourScheme() {
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &gtk_prefers_dark_, nullptr);
  // The desktop's session bus, where its settings portal lives; not the program's own (see
  // private_session_bus.hpp), which has no portal to ask.
  if (!machine().session_bus) return;
  cancellable_ = g_cancellable_new();
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_, &DesktopColourScheme::on_bus, this);
}

DesktopColourScheme::~DesktopColourScheme() {
  if (cancellable_ != nullptr) {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
  }
  if (bus_ != nullptr) {
    if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_object_unref(bus_);
  }
}

void DesktopColourScheme::on_bus(GObject*, GAsyncResult* result, gpointer self) {
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  // No bus, or cancelled: then `self` may be gone, and is not touched. (The follower lives as long as
  // the event loop, so no answer is dispatched after it is destroyed.)
  if (bus == nullptr) return;
  auto* scheme = static_cast<DesktopColourScheme*>(self);
  scheme->bus_ = bus;
  scheme->subscription_ = g_dbus_connection_signal_subscribe(
      bus, portal_name, settings_interface, "SettingChanged", portal_path, appearance, G_DBUS_SIGNAL_FLAGS_NONE,
      &DesktopColourScheme::on_changed, scheme, nullptr);
  scheme->read("ReadOne");
}

// ReadOne answers the value itself; Read, all that portals before version 2 have, wraps it once more.
void DesktopColourScheme::read(const char* method) {
  g_dbus_connection_call(bus_, portal_name, portal_path, settings_interface, method,
                         g_variant_new("(ss)", appearance, colour_scheme_key), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, cancellable_, &DesktopColourScheme::on_read, this);
}

void DesktopColourScheme::on_read(GObject* source, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply == nullptr) {
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    const bool unknown_method = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
    g_error_free(error);
    if (cancelled) return;
    auto* scheme = static_cast<DesktopColourScheme*>(self);
    // No portal, or one without the setting: GTK's own theme settings decide, as they did.
    if (unknown_method && !scheme->tried_old_read_) {
      scheme->tried_old_read_ = true;
      scheme->read("Read");
    }
    return;
  }
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  static_cast<DesktopColourScheme*>(self)->apply(value);
  g_variant_unref(value);
  g_variant_unref(reply);
}

void DesktopColourScheme::on_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                     GVariant* parameters, gpointer self) {
  const gchar* name_space = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
  if (g_strcmp0(key, colour_scheme_key) == 0) static_cast<DesktopColourScheme*>(self)->apply(value);
  g_variant_unref(value);
}

void DesktopColourScheme::apply(GVariant* value) {
  // Read wraps the value in one more variant.
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    apply(inner);
    g_variant_unref(inner);
    return;
  }
  if (!g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) return;
  const guint32 preference = g_variant_get_uint32(value);
  const gboolean dark = preference == prefer_dark ? TRUE : preference == prefer_light ? FALSE : gtk_prefers_dark_;
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
}

}  // namespace platform::gtk
