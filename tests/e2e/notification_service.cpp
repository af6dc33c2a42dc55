// A desktop notification service for the end-to-end tests: owns org.freedesktop.Notifications on the
// session bus named by DBUS_SESSION_BUS_ADDRESS, as a desktop's notification daemon does. Prints
// "ready" once the name is owned and "notify <id> <first action> <summary>" for each notification
// shown; a line "click <id> <action>" on standard input emits ActionInvoked, as a click on the
// notification does. Ends when standard input closes.
#include <gio/gio.h>

#include <cstdio>
#include <cstring>

#include "bus_service.hpp"

namespace {

// GDBus checks each incoming call against this XML before on_call sees it, and itself answers
// undeclared methods or wrong argument types with an error. on_call can therefore unpack its
// parameters unchecked and treat its last branch as the one remaining method.
const char* const introspection = R"XML(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" name="app_name" direction="in"/>
      <arg type="u" name="replaces_id" direction="in"/>
      <arg type="s" name="app_icon" direction="in"/>
      <arg type="s" name="summary" direction="in"/>
      <arg type="s" name="body" direction="in"/>
      <arg type="as" name="actions" direction="in"/>
      <arg type="a{sv}" name="hints" direction="in"/>
      <arg type="i" name="expire_timeout" direction="in"/>
      <arg type="u" name="id" direction="out"/>
    </method>
    <method name="CloseNotification">
      <arg type="u" name="id" direction="in"/>
    </method>
    <method name="GetCapabilities">
      <arg type="as" name="capabilities" direction="out"/>
    </method>
    <method name="GetServerInformation">
      <arg type="s" name="name" direction="out"/>
      <arg type="s" name="vendor" direction="out"/>
      <arg type="s" name="version" direction="out"/>
      <arg type="s" name="spec_version" direction="out"/>
    </method>
    <signal name="NotificationClosed">
      <arg type="u" name="id"/>
      <arg type="u" name="reason"/>
    </signal>
    <signal name="ActionInvoked">
      <arg type="u" name="id"/>
      <arg type="s" name="action_key"/>
    </signal>
  </interface>
</node>
)XML";

struct Service {
  // Incremented before use, so the first new notification gets 1; 0 is kept out because in
  // replaces_id it means that nothing is replaced.
  guint32 last_id = 0;
};

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer data) {
  auto* service = static_cast<Service*>(data);
  if (std::strcmp(method, "Notify") == 0) {
    const gchar* summary = nullptr;
    GVariantIter* actions = nullptr;
    guint32 replaces = 0;
    // Each & borrows a string that lives inside parameters, so summary is not freed here; a null
    // pointer skips a field that is not needed. The actions iterator is allocated and has to be
    // freed.
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", nullptr, &replaces, nullptr, &summary, nullptr, &actions,
                  nullptr, nullptr);
    const gchar* first_action = nullptr;
    if (!g_variant_iter_next(actions, "&s", &first_action)) first_action = "-";
    // A replacement keeps the caller's id and leaves the counter alone. With last_id 0, actions
    // "default", "Open" and summary "Hello", a replaces_id of 0 prints "notify 1 default Hello",
    // while 7 prints "notify 7 default Hello".
    const guint32 id = replaces != 0 ? replaces : ++service->last_id;
    std::printf("notify %u %s %s\n", id, first_action, summary);
    std::fflush(stdout);
    g_variant_iter_free(actions);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
    return;
  }
  if (std::strcmp(method, "GetCapabilities") == 0) {
    const gchar* capabilities[] = {"actions", "body"};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
    return;
  }
  if (std::strcmp(method, "GetServerInformation") == 0) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "e2e", "talvenor", "1", "1.2"));
    return;
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);  // CloseNotification
}

// "click <id> <action>": the player clicked the notification's action.
void on_command(GDBusConnection* bus, const char* line, gpointer) {
  unsigned id = 0;
  char action[128] = {};
  // The width 127 leaves room for the terminating null. "click 3 default" fills both fields;
  // "click 3" fills only one and is dropped without any output.
  if (std::sscanf(line, "click %u %127s", &id, action) != 2) return;
  g_dbus_connection_emit_signal(bus, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                "ActionInvoked", g_variant_new("(us)", id, action), nullptr);
  // Emitting only queues the signal; the flush waits for it to be written out, so "clicked" is
  // printed after that and not before.
  g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  std::puts("clicked");
  std::fflush(stdout);
}

}  // namespace

int main() {
  Service service;
  // The values follow the field order of BusService. The interface declares no properties, so the
  // vtable needs only its method handler. Both this temporary and service outlive the loop, which
  // uses them by pointer.
  return e2e::run_bus_service({"org.freedesktop.Notifications", "/org/freedesktop/Notifications", introspection,
                               {&on_call, nullptr, nullptr, {}}, &service, &on_command});
}
