/* Preloaded into a program under measurement (and, through the inherited environment, into the web
 * engine's helper processes): appends one line per start-up milestone to the file named by
 * $STARTUP_PROBE_FILE, "<CLOCK_REALTIME ns> <pid> <process name> <event>", then lets every call
 * through unchanged. The wall clock is the one the page's Date.now() and the benchmark read, so the
 * milestones of all processes and of the page line up on one axis. Used only for the time line; the
 * timed runs of the benchmark run without it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static char process_name[32] = "?";

static void mark(const char* event) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const char* path = getenv("STARTUP_PROBE_FILE");
  if (!path) return;
  char line[256];
  int length = snprintf(line, sizeof line, "%lld %d %s %s\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec,
                        (int)getpid(), process_name, event);
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  /* One write per line: O_APPEND keeps the lines of concurrent processes whole. */
  ssize_t written = write(fd, line, (size_t)length);
  (void)written;
  close(fd);
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

/* --- the process: loaded, main --- */

typedef int (*main_fn)(int, char**, char**);
static main_fn real_main;

static int probed_main(int argc, char** argv, char** envp) {
  mark("main");
  return real_main(argc, argv, envp);
}

int __libc_start_main(main_fn main, int argc, char** argv, void (*init)(void), void (*fini)(void),
                      void (*rtld_fini)(void), void* stack_end) {
  const char* base = strrchr(argv[0], '/');
  snprintf(process_name, sizeof process_name, "%s", base ? base + 1 : argv[0]);
  mark("loaded");
  real_main = main;
  int (*real)(main_fn, int, char**, void (*)(void), void (*)(void), void (*)(void), void*) =
      dlsym(RTLD_NEXT, "__libc_start_main");
  return real(probed_main, argc, argv, init, fini, rtld_fini, stack_end);
}

/* --- GTK --- */

gboolean gtk_init_check(int* argc, char*** argv) {
  gboolean ok = REAL(gtk_init_check)(argc, argv);
  mark("gtk ready");
  return ok;
}

void gtk_init(int* argc, char*** argv) {
  REAL(gtk_init)(argc, argv);
  mark("gtk ready");
}

static gboolean on_map(GtkWidget* widget, GdkEvent* event, gpointer data) {
  (void)widget, (void)event, (void)data;
  mark("window mapped");
  return FALSE;
}

void gtk_widget_show(GtkWidget* widget) {
  if (GTK_IS_WINDOW(widget) && !gtk_widget_get_visible(widget)) {
    mark("window shown");
    g_signal_connect(widget, "map-event", G_CALLBACK(on_map), NULL);
  }
  REAL(gtk_widget_show)(widget);
  if (WEBKIT_IS_WEB_VIEW(widget)) mark("web view shown");
}

/* --- the web context and the web view --- */

WebKitWebContext* webkit_web_context_new_with_website_data_manager(WebKitWebsiteDataManager* manager) {
  mark("web context begin");
  WebKitWebContext* context = REAL(webkit_web_context_new_with_website_data_manager)(manager);
  mark("web context end");
  return context;
}

WebKitWebContext* webkit_web_context_get_default(void) {
  static int seen;
  if (!seen) mark("web context begin");
  WebKitWebContext* context = REAL(webkit_web_context_get_default)();
  if (!seen++) mark("web context end");
  return context;
}

/* The engine objects whose construction is a milestone: the data manager (the engine's first object,
 * which starts its process-wide set-up) and the web view. */
static const char* watched(GType type) {
  const char* name = type != 0 ? g_type_name(type) : NULL;
  if (name == NULL) return NULL;
  if (strcmp(name, "WebKitWebView") == 0) return "web view";
  if (strcmp(name, "WebKitWebsiteDataManager") == 0) return "data manager";
  return NULL;
}

gpointer g_object_new(GType type, const gchar* first_property, ...) {
  const char* milestone = watched(type);
  char event[64];
  if (milestone) mark((snprintf(event, sizeof event, "%s begin", milestone), event));
  va_list properties;
  va_start(properties, first_property);
  GObject* object = g_object_new_valist(type, first_property, properties);
  va_end(properties);
  if (milestone) mark((snprintf(event, sizeof event, "%s end", milestone), event));
  return object;
}

GtkWidget* gtk_window_new(GtkWindowType type) {
  mark("window build");
  return REAL(gtk_window_new)(type);
}

GMainLoop* g_main_loop_new(GMainContext* context, gboolean is_running) {
  mark("event loop created");
  return REAL(g_main_loop_new)(context, is_running);
}

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  (void)view, (void)data;
  static const char* const names[] = {"load started", "load redirected", "load committed", "load finished"};
  if ((unsigned)event < sizeof names / sizeof names[0]) mark(names[event]);
}

void webkit_web_view_load_uri(WebKitWebView* view, const char* uri) {
  mark("load_uri");
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
  REAL(webkit_web_view_load_uri)(view, uri);
  mark("load_uri returned");
}

/* --- the engine's helper processes --- */

GSubprocess* g_subprocess_launcher_spawnv(GSubprocessLauncher* launcher, const gchar* const* argv, GError** error) {
  char event[96];
  const char* base = strrchr(argv[0], '/');
  snprintf(event, sizeof event, "spawn %s", base ? base + 1 : argv[0]);
  mark(event);
  GSubprocess* process = REAL(g_subprocess_launcher_spawnv)(launcher, argv, error);
  snprintf(event, sizeof event, "spawned %s", base ? base + 1 : argv[0]);
  mark(event);
  return process;
}

/* --- the first connection to a server (the page's host), in whichever process makes it --- */

int connect(int fd, const struct sockaddr* address, socklen_t length) {
  static int seen;
  if (address && (address->sa_family == AF_INET || address->sa_family == AF_INET6) && !seen++) {
    mark("first connection to a server");
  }
  return REAL(connect)(fd, address, length);
}

/* --- TLS in the network process: its trust store (read early by our GIO module), its first connection --- */

static void mark_first(int* seen, const char* event) {
  if (!(*seen)++) mark(event);
}

GTlsDatabase* g_tls_backend_get_default_database(GTlsBackend* backend) {
  static int seen;
  const int first = !seen;
  mark_first(&seen, "TLS trust store begin");
  GTlsDatabase* database = REAL(g_tls_backend_get_default_database)(backend);
  if (first) mark("TLS trust store end");
  return database;
}

GIOStream* g_tls_client_connection_new(GIOStream* base, GSocketConnectable* identity, GError** error) {
  static int seen;
  mark_first(&seen, "first TLS client connection");
  return REAL(g_tls_client_connection_new)(base, identity, error);
}
