/* Preloaded into a program under measurement: notes the moment it asks its web view to load an
 * address (CLOCK_MONOTONIC, nanoseconds) in the file named by $STARTUP_PROBE_FILE, then lets the call
 * through. It measures both the shell and the bare launcher the same way. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct _WebKitWebView WebKitWebView;

void webkit_web_view_load_uri(WebKitWebView* view, const char* uri) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const char* path = getenv("STARTUP_PROBE_FILE");
  if (path) {
    FILE* file = fopen(path, "w");
    if (file) {
      fprintf(file, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
      fclose(file);
    }
  }
  void (*real)(WebKitWebView*, const char*) =
      (void (*)(WebKitWebView*, const char*))dlsym(RTLD_NEXT, "webkit_web_view_load_uri");
  if (real) real(view, uri);
}
