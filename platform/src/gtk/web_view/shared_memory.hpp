// Shared memory (SharedArrayBuffer, and with it threaded WebAssembly) for cross-origin-isolated pages
// only, as browsers give it. The engine gives every isolated page a web process of its own but on
// Linux never switches the script engine's shared memory on in it; our web process extension
// (web_process/shared_memory.cpp) does, in the processes launched while a page navigates (the only
// ones that can become an isolated page's), and stops such a process before any script of a window
// that is not isolated runs; the view ends it and loads that page again without shared memory, once
// per navigation.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "isolation/shared_memory_navigation.hpp"

namespace platform::gtk {

class SharedMemoryPage;

class SharedMemory {
 public:
  // Sets `context` up before anything loads in it. Stays off (with a warning) when the engine is not
  // one the mechanism was checked on or the extension is not beside the program.
  explicit SharedMemory(WebKitWebContext* context);
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;
  ~SharedMemory();

  // Follows `view`, a view of this context, until the result is destroyed (before the view).
  std::unique_ptr<SharedMemoryPage> follow(WebKitWebView* view);

 private:
  friend class SharedMemoryPage;
  static void on_initialize_web_extensions(WebKitWebContext* context, gpointer self);
  static gboolean on_message(WebKitWebContext* context, WebKitUserMessage* message, gpointer self);

  WebKitWebContext* context_;
  bool on_ = false;  // processes may be armed
  std::vector<SharedMemoryPage*> pages_;
};

// One view's side: whether one of its navigations is under way (a process launched meanwhile may
// become an isolated page's), and the one reload of a page whose window was not isolated in a process
// that shares memory.
class SharedMemoryPage {
 public:
  SharedMemoryPage(SharedMemory& owner, WebKitWebView* view);
  SharedMemoryPage(const SharedMemoryPage&) = delete;
  SharedMemoryPage& operator=(const SharedMemoryPage&) = delete;
  ~SharedMemoryPage();

 private:
  friend class SharedMemory;
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error, gpointer self);
  static gboolean on_message(WebKitWebView* view, WebKitUserMessage* message, gpointer self);

  SharedMemory* owner_;
  WebKitWebView* view_;
  detail::SharedMemoryNavigation navigation_;
};

}  // namespace platform::gtk
