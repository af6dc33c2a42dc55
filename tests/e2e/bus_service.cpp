/*
 * Runs a small D-Bus service on one GLib main loop, which dispatches method calls, name notices
 * and input lines in turn on the same thread, so the callbacks need no locking. They reach the
 * loop and the exit status through one Running record on the stack of run_bus_service. Input that
 * yields no further line ends the loop with status 0; losing the name ends it with 1.
 */
#include "bus_service.hpp"

#include <cstdio>
#include <cstring>

namespace e2e {
namespace {

struct Running {
  const BusService* service;
  GDBusConnection* bus;
  GMainLoop* loop;
  int status;
};

void on_name(GDBusConnection*, const gchar*, gpointer) {
  std::puts("ready");
  std::fflush(stdout);
}

void on_name_lost(GDBusConnection*, const gchar* name, gpointer data) {
  auto* running = static_cast<Running*>(data);
  std::fprintf(stderr, "could not own %s\n", name);
  running->status = 1;
  g_main_loop_quit(running->loop);
}

gboolean on_input(GIOChannel* channel, GIOCondition, gpointer data) {
  auto* running = static_cast<Running*>(data);
  gchar* line = nullptr;
  if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(running->loop);
    return G_SOURCE_REMOVE;
  }
  // Without a line break strcspn returns the full length, so an unterminated last line stays
  // whole.
  line[std::strcspn(line, "\r\n")] = '\0';
  running->service->command(running->bus, line, running->service->data);
  g_free(line);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int run_bus_service(const BusService& service) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    g_error_free(error);
    return 1;
  }
  Running running{&service, bus, g_main_loop_new(nullptr, FALSE), 0};
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(service.introspection, nullptr);
  // Registered before the name is requested, so a client that waits for the name finds the object
  // already there.
  g_dbus_connection_register_object(bus, service.object_path, node->interfaces[0], &service.vtable, service.data,
                                    nullptr, nullptr);
  g_bus_own_name_on_connection(bus, service.name, G_BUS_NAME_OWNER_FLAGS_NONE, &on_name, &on_name_lost, &running,
                               nullptr);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), &on_input, &running);
  g_main_loop_run(running.loop);
  g_io_channel_unref(input);
  g_dbus_node_info_unref(node);
  g_main_loop_unref(running.loop);
  g_object_unref(bus);
  return running.status;
}

}  // namespace e2e
