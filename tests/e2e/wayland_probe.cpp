// A small tool for the end-to-end tests on GNOME's compositor, which runs headless there without any
// input device: it presses keys as a keyboard would, through the compositor's remote-desktop
// interface on the session bus named by DBUS_SESSION_BUS_ADDRESS (a virtual keyboard whose keys go to
// the focused window, the compositor's own shortcuts such as Alt+F4 included).
#include <X11/Xlib.h>
#include <gio/gio.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* service = "org.gnome.Mutter.RemoteDesktop";

int usage() {
  std::fputs("usage: wayland-probe keys <combination>... (as xdotool names them: alt+F4, Escape, ctrl+r)\n", stderr);
  return 2;
}

GVariant* call(GDBusConnection* bus, const char* path, const char* interface, const char* method, GVariant* arguments,
               const GVariantType* reply) {
  GError* error = nullptr;
  GVariant* result = g_dbus_connection_call_sync(bus, service, path, interface, method, arguments, reply,
                                                 G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
  if (result == nullptr) {
    std::fprintf(stderr, "%s.%s failed: %s\n", interface, method, error->message);
    g_error_free(error);
  }
  return result;
}

// The keysyms of "mod+mod+key", modifiers by xdotool's short names.
bool combination(const std::string& text, std::vector<unsigned>& keysyms) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = text.find('+', start);
    std::string name = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    if (name == "alt") name = "Alt_L";
    else if (name == "ctrl") name = "Control_L";
    else if (name == "shift") name = "Shift_L";
    else if (name == "super") name = "Super_L";
    const KeySym keysym = XStringToKeysym(name.c_str());
    if (keysym == NoSymbol) {
      std::fprintf(stderr, "no key named %s\n", name.c_str());
      return false;
    }
    keysyms.push_back(static_cast<unsigned>(keysym));
    if (plus == std::string::npos) return true;
    start = plus + 1;
  }
}

// Presses each combination's keys in order and lets them go in reverse, 50 ms apart.
int press(GDBusConnection* bus, char** combinations, int count) {
  GVariant* created = call(bus, "/org/gnome/Mutter/RemoteDesktop", service, "CreateSession", nullptr,
                           G_VARIANT_TYPE("(o)"));
  if (created == nullptr) return 1;
  const gchar* path = nullptr;
  g_variant_get(created, "(&o)", &path);
  const std::string session(path);
  g_variant_unref(created);
  const char* interface = "org.gnome.Mutter.RemoteDesktop.Session";
  GVariant* started = call(bus, session.c_str(), interface, "Start", nullptr, nullptr);
  if (started == nullptr) return 1;
  g_variant_unref(started);
  int code = 0;
  for (int i = 0; i < count && code == 0; ++i) {
    std::vector<unsigned> keysyms;
    if (!combination(combinations[i], keysyms)) {
      code = 2;
      break;
    }
    auto send = [&](unsigned keysym, bool pressed) {
      GVariant* done = call(bus, session.c_str(), interface, "NotifyKeyboardKeysym",
                            g_variant_new("(ub)", keysym, pressed ? TRUE : FALSE), nullptr);
      if (done == nullptr) return false;
      g_variant_unref(done);
      g_usleep(50000);
      return true;
    };
    for (unsigned keysym : keysyms) {
      if (!send(keysym, true)) code = 1;
    }
    for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it) {
      if (!send(*it, false)) code = 1;
    }
  }
  GVariant* stopped = call(bus, session.c_str(), interface, "Stop", nullptr, nullptr);
  if (stopped != nullptr) g_variant_unref(stopped);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::strcmp(argv[1], "keys") != 0) return usage();
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    g_error_free(error);
    return 1;
  }
  const int code = press(bus, argv + 2, argc - 2);
  g_object_unref(bus);
  return code;
}
