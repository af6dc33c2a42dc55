// The desktop's light or dark preference, followed while the program runs. Desktops publish it as the
// freedesktop settings portal's org.freedesktop.appearance color-scheme (GNOME, KDE and others); GTK 3
// itself reads only its theme settings, so the preference is handed to GTK as
// gtk-application-prefer-dark-theme, which the web views' prefers-color-scheme follows.
#pragma once

#include <gio/gio.h>

namespace platform::gtk {

class DesktopColourScheme {
 public:
  // Starts following the preference when the user's session bus exists; never blocks.
  DesktopColourScheme();
  DesktopColourScheme(const DesktopColourScheme&) = delete;
  DesktopColourScheme& operator=(const DesktopColourScheme&) = delete;
  ~DesktopColourScheme();

 private:
  static void on_bus(GObject* source, GAsyncResult* result, gpointer self);
  static void on_read(GObject* source, GAsyncResult* result, gpointer self);
  static void on_changed(GDBusConnection* bus, const gchar* sender, const gchar* path, const gchar* interface,
                         const gchar* signal, GVariant* parameters, gpointer self);
  void read(const char* method);
  void apply(GVariant* value);

  GCancellable* cancellable_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  guint subscription_ = 0;
  bool tried_old_read_ = false;
  // What GTK had before the desktop's preference was applied, restored for "no preference".
  gboolean gtk_prefers_dark_ = FALSE;
};

}  // namespace platform::gtk
