// A settings portal for the end-to-end tests: owns org.freedesktop.portal.Desktop on the session bus
// named by DBUS_SESSION_BUS_ADDRESS and serves org.freedesktop.portal.Settings (version 2) with one
// setting, org.freedesktop.appearance color-scheme, as a desktop's portal does. Prints "ready" once
// the name is owned; each line "color-scheme <n>" on standard input changes the value and emits
// SettingChanged, as switching the desktop's style does. Ends when standard input closes.
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bus_service.hpp"

namespace {

// Plays the settings side of a desktop portal from a single main loop. D-Bus calls and lines on
// standard input both arrive as callbacks of that loop and share one Portal, so an input line
// changes the value that later reads return. The object is registered first and the bus name
// requested afterwards, and "ready" is printed once the name is held. A lost name or the end of
// input stops the loop, after which main releases what it holds.
const char* const introspection = R"XML(
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadAll">
      <arg type="as" name="namespaces" direction="in"/>
      <arg type="a{sa{sv}}" name="value" direction="out"/>
    </method>
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="ReadOne">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
)XML";

struct Portal {
  guint32 colour_scheme = 0;
  bool read_one = true;  // false: behave as a portal before version 2, which has only Read
};

bool is_colour_scheme(const gchar* name_space, const gchar* key) {
  return std::strcmp(name_space, "org.freedesktop.appearance") == 0 && std::strcmp(key, "color-scheme") == 0;
}

// GDBus checks the argument types against the introspection data before calling this, so the
// parameters can be unpacked without a further check.
void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer data) {
  auto* portal = static_cast<Portal*>(data);
  if (std::strcmp(method, "ReadAll") == 0) {
    GVariantBuilder keys;
    g_variant_builder_init(&keys, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&keys, "{sv}", "color-scheme", g_variant_new_uint32(portal->colour_scheme));
    GVariantBuilder all;
    g_variant_builder_init(&all, G_VARIANT_TYPE("a{sa{sv}}"));
    // Adding &keys ends that inner builder and takes its contents, so neither builder is cleared
    // by hand.
    g_variant_builder_add(&all, "{sa{sv}}", "org.freedesktop.appearance", &keys);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{sa{sv}})", &all));
    return;
  }
  // The introspection data declares ReadOne in either mode, so the older portal has to refuse it
  // here, with the error a missing method would give.
  if (std::strcmp(method, "ReadOne") == 0 && !portal->read_one) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", "no ReadOne");
    return;
  }
  const gchar* name_space = nullptr;
  const gchar* key = nullptr;
  // "&s" borrows the strings from the parameters; they must not be freed or kept beyond the call.
  g_variant_get(parameters, "(&s&s)", &name_space, &key);
  if (!is_colour_scheme(name_space, key)) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                               "Requested setting not found");
    return;
  }
  GVariant* value = g_variant_new_uint32(portal->colour_scheme);
  // Read answers the value wrapped in one more variant.
  if (std::strcmp(method, "Read") == 0) value = g_variant_new_variant(value);
  // "(v)" adds the outer variant: for the value 1, ReadOne returns (<uint32 1>,) and Read returns
  // (<<uint32 1>>,).
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
}

// version is the sole declared property, so the property name needs no check.
GVariant* on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**, gpointer data) {
  return g_variant_new_uint32(static_cast<Portal*>(data)->read_one ? 2 : 1);
}

// "color-scheme <n>": the desktop's style changed.
void on_command(GDBusConnection* bus, const char* line, gpointer data) {
  auto* portal = static_cast<Portal*>(data);
  unsigned value = 0;
  if (std::sscanf(line, "color-scheme %u", &value) != 1) return;
  portal->colour_scheme = value;
  g_dbus_connection_emit_signal(bus, nullptr, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                "SettingChanged",
                                g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme",
                                              g_variant_new_uint32(value)),
                                nullptr);
  g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  std::puts("changed");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  Portal portal;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--color-scheme=", 15) == 0) portal.colour_scheme = std::strtoul(argv[i] + 15, nullptr, 10);
    if (std::strcmp(argv[i], "--version-1") == 0) portal.read_one = false;
  }
  return e2e::run_bus_service({"org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", introspection,
                               {&on_call, &on_get, nullptr, {}}, &portal, &on_command});
}
