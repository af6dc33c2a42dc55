// What the end-to-end tests' stand-ins for desktop services share: one object on the session bus
// named by DBUS_SESSION_BUS_ADDRESS, a well-known name owned for it ("ready" on standard output once it
// is), and commands read line by line from standard input until it closes.
#pragma once

#include <gio/gio.h>

namespace e2e {

struct BusService {
  const char* name;           // the well-known name to own
  const char* object_path;    // where the object is registered
  const char* introspection;  // D-Bus introspection XML with the object's one interface
  GDBusInterfaceVTable vtable;
  gpointer data;              // handed to the vtable's calls and to `command`
  // One line of standard input, without its line break; `bus` is the service's connection.
  void (*command)(GDBusConnection* bus, const char* line, gpointer data);
};

// Runs `service` until standard input closes (0) or the name cannot be owned or no bus is found (1).
int run_bus_service(const BusService& service);

}  // namespace e2e
