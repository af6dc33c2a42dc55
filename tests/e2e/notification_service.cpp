// A desktop notification service for the end-to-end tests: owns org.freedesktop.Notifications on the
// session bus named by DBUS_SESSION_BUS_ADDRESS, as a desktop's notification daemon does. Prints
// "ready" once the name is owned and "notify <id> <first action> <summary>" for each notification
// shown; a line "click <id> <action>" on standard input emits ActionInvoked, as a click on the
// notification does. Ends when standard input closes.
#include <gio/gio.h>

#include <cstdio>
#include <cstring>

namespace {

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
  GDBusConnection* bus = nullptr;
  GMainLoop* loop = nullptr;
  guint32 last_id = 0;
};

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer data) {
  auto* service = static_cast<Service*>(data);
  if (std::strcmp(method, "Notify") == 0) {
    const gchar* summary = nullptr;
    GVariantIter* actions = nullptr;
    guint32 replaces = 0;
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", nullptr, &replaces, nullptr, &summary, nullptr, &actions,
                  nullptr, nullptr);
    const gchar* first_action = nullptr;
    if (!g_variant_iter_next(actions, "&s", &first_action)) first_action = "-";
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

void on_name(GDBusConnection*, const gchar*, gpointer) {
  std::puts("ready");
  std::fflush(stdout);
}

void on_name_lost(GDBusConnection*, const gchar* name, gpointer data) {
  std::fprintf(stderr, "could not own %s\n", name);
  g_main_loop_quit(static_cast<Service*>(data)->loop);
}

gboolean on_input(GIOChannel* channel, GIOCondition, gpointer data) {
  auto* service = static_cast<Service*>(data);
  gchar* line = nullptr;
  if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(service->loop);
    return G_SOURCE_REMOVE;
  }
  unsigned id = 0;
  char action[128] = {};
  if (std::sscanf(line, "click %u %127s", &id, action) == 2) {
    g_dbus_connection_emit_signal(service->bus, nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", "ActionInvoked", g_variant_new("(us)", id, action),
                                  nullptr);
    g_dbus_connection_flush_sync(service->bus, nullptr, nullptr);
    std::puts("clicked");
    std::fflush(stdout);
  }
  g_free(line);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main() {
  Service service;
  GError* error = nullptr;
  service.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (service.bus == nullptr) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
  const GDBusInterfaceVTable vtable = {&on_call, nullptr, nullptr, {}};
  g_dbus_connection_register_object(service.bus, "/org/freedesktop/Notifications", node->interfaces[0], &vtable,
                                    &service, nullptr, nullptr);
  service.loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name_on_connection(service.bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE, &on_name,
                               &on_name_lost, &service, nullptr);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), &on_input, &service);
  g_main_loop_run(service.loop);
  g_io_channel_unref(input);
  g_dbus_node_info_unref(node);
  g_object_unref(service.bus);
  return 0;
}
