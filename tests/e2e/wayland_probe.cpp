// A small tool for the end-to-end tests on GNOME's compositor, which runs headless there without any
// input device: a keyboard and a pointer, through the compositor's remote-desktop interface on the
// session bus named by DBUS_SESSION_BUS_ADDRESS (virtual devices: keys go to the focused window, the
// compositor's own shortcuts such as Alt+F4 included; the pointer moves by distances only, since
// moving it to a place needs a screen-cast stream). It stays for the compositor's whole life, so that programs
// find the keyboard on the seat when they start: keys pressed on a keyboard that has just appeared
// reach no program, which has not bound it yet.
#include <X11/Xlib.h>
#include <gio/gio.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* service = "org.gnome.Mutter.RemoteDesktop";

int usage() {
  std::fputs("usage: wayland-probe keyboard\n"
             "  prints \"ready\" once the keyboard is there, then reads lines \"keys <combination>...\"\n"
             "  (as xdotool names them: alt+F4, Escape, ctrl+r), \"move <dx> <dy>\" (the pointer, in logical\n"
             "  pixels), \"press\" and \"release\" (its left button), and answers \"done\" or \"failed\" for each,\n"
             "  until standard input closes\n",
             stderr);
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
bool press(GDBusConnection* bus, const std::string& session, const std::vector<std::string>& combinations) {
  const char* interface = "org.gnome.Mutter.RemoteDesktop.Session";
  for (const std::string& text : combinations) {
    std::vector<unsigned> keysyms;
    if (!combination(text, keysyms)) return false;
    auto send = [&](unsigned keysym, bool pressed) {
      GVariant* done = call(bus, session.c_str(), interface, "NotifyKeyboardKeysym",
                            g_variant_new("(ub)", keysym, pressed ? TRUE : FALSE), nullptr);
      if (done == nullptr) return false;
      g_variant_unref(done);
      g_usleep(50000);
      return true;
    };
    for (unsigned keysym : keysyms) {
      if (!send(keysym, true)) return false;
    }
    for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it) {
      if (!send(*it, false)) return false;
    }
  }
  return true;
}

bool pointer(GDBusConnection* bus, const std::string& session, const char* method, GVariant* arguments) {
  GVariant* done = call(bus, session.c_str(), "org.gnome.Mutter.RemoteDesktop.Session", method, arguments, nullptr);
  if (done == nullptr) return false;
  g_variant_unref(done);
  g_usleep(50000);
  return true;
}

int keyboard(GDBusConnection* bus) {
  GVariant* created = call(bus, "/org/gnome/Mutter/RemoteDesktop", service, "CreateSession", nullptr,
                           G_VARIANT_TYPE("(o)"));
  if (created == nullptr) return 1;
  const gchar* path = nullptr;
  g_variant_get(created, "(&o)", &path);
  const std::string session(path);
  g_variant_unref(created);
  GVariant* started = call(bus, session.c_str(), "org.gnome.Mutter.RemoteDesktop.Session", "Start", nullptr, nullptr);
  if (started == nullptr) return 1;
  g_variant_unref(started);
  // The compositor adds the virtual keyboard to the seat at its first key: one pressed now, before any
  // program runs, reaches no one.
  if (!press(bus, session, {"Shift_L"})) return 1;
  std::puts("ready");
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    std::vector<std::string> combinations;
    for (std::string word; words >> word;) combinations.push_back(word);
    bool done = false;
    if (verb == "keys") {
      done = !combinations.empty() && press(bus, session, combinations);
    } else if (verb == "move" && combinations.size() == 2) {
      done = pointer(bus, session, "NotifyPointerMotionRelative",
                     g_variant_new("(dd)", std::stod(combinations[0]), std::stod(combinations[1])));
    } else if ((verb == "press" || verb == "release") && combinations.empty()) {
      // BTN_LEFT of the kernel's input codes.
      done = pointer(bus, session, "NotifyPointerButton", g_variant_new("(ib)", 0x110, verb == "press" ? TRUE : FALSE));
    }
    std::puts(done ? "done" : "failed");
    std::fflush(stdout);
  }
  GVariant* stopped = call(bus, session.c_str(), "org.gnome.Mutter.RemoteDesktop.Session", "Stop", nullptr, nullptr);
  if (stopped != nullptr) g_variant_unref(stopped);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "keyboard") != 0) return usage();
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    g_error_free(error);
    return 1;
  }
  const int code = keyboard(bus);
  g_object_unref(bus);
  return code;
}
