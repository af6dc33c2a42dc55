// A GIO module that the engine's network process loads as it first uses GIO (the program names this
// module's folder in GIO_EXTRA_MODULES while it starts that process, see network_process.hpp).
//
// The first HTTPS connection of a network process pays for GIO's TLS backend once: loading the
// backend and reading the system's trust store (the default database of the backend, which libsoup
// uses unless it is given another), some 15 ms on a desktop machine, spent after the TCP handshake and
// before the first ClientHello. Started here, in a thread of its own while the process is still
// starting, the same work overlaps with the process's start and the TCP round trip instead.
//
// Only public GIO calls, and nothing that reaches the network or changes what any connection trusts:
// the database asked for is the one the process's connections are given anyway, made sooner. In every
// other process that happens to inherit the folder, the module does nothing.

#include <errno.h>
#include <gio/gio.h>

#include <cstring>

namespace {

constexpr const char* network_process_name = "WebKitNetworkProcess";

gpointer warm_up(gpointer) {
  // Both calls take GIO's own locks: a connection that needs the database meanwhile waits for this
  // thread's reading of it instead of reading it a second time.
  GTlsBackend* backend = g_tls_backend_get_default();
  if (backend != nullptr && g_tls_backend_supports_tls(backend)) {
    if (GTlsDatabase* database = g_tls_backend_get_default_database(backend)) g_object_unref(database);
  }
  return nullptr;
}

}  // namespace

extern "C" {

G_MODULE_EXPORT void g_io_module_load(GIOModule* module) {
  if (std::strcmp(program_invocation_short_name, network_process_name) != 0) return;
  static bool started = false;
  if (started) return;
  started = true;
  // GIO unloads a module it has loaded to list its types as soon as the load returns; one more use
  // keeps this one, and the thread's code with it, in the process for good.
  g_type_module_use(G_TYPE_MODULE(module));
  // While GIO loads its modules it holds a lock that the backend's lookup takes too: the lookup waits
  // in the thread until the loading is done.
  g_thread_unref(g_thread_new("tls-warm-up", &warm_up, nullptr));
}

G_MODULE_EXPORT void g_io_module_unload(GIOModule*) {}

}  // extern "C"
