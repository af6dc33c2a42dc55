// Shared memory (SharedArrayBuffer, and with it threaded WebAssembly) for cross-origin-isolated pages
// only, as browsers give it. The engine gives every isolated page a web process of its own but on
// Linux never switches the script engine's shared memory on in it; our web process extension
// (web_process/shared_memory.cpp) does, in the processes launched while a page navigates (the only
// ones that can become an isolated page's), and ends such a process before any script of a window
// that is not isolated runs. The page of a process ended so is loaded again without shared memory,
// once per navigation.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

namespace platform::gtk {

class SharedMemoryPage;

// The folder of the extension, beside the running program (found through /proc/self/exe).
std::string shared_memory_extension_folder();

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

// One view's side: which of its navigations may have met an armed process, and the one reload of a
// page whose process the extension ended.
class SharedMemoryPage {
 public:
  SharedMemoryPage(SharedMemory& owner, WebKitWebView* view);
  SharedMemoryPage(const SharedMemoryPage&) = delete;
  SharedMemoryPage& operator=(const SharedMemoryPage&) = delete;
  ~SharedMemoryPage();

  // For the view's web-process-terminated handler, before anything else looks at the end: true when
  // the process that ended was armed (the extension ends such a process for a window that is not
  // isolated) and the page is being loaded again without shared memory; false the second time within
  // one navigation, and for every other end, which is then a crash like any other.
  bool reload_without_shared_memory(WebKitWebProcessTerminationReason reason);

 private:
  friend class SharedMemory;
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);

  SharedMemory* owner_;
  WebKitWebView* view_;
  bool navigating_ = false;      // a main-frame load has started and not yet committed or failed
  bool armed_ = false;           // a process launched meanwhile was told to share memory
  bool reload_pending_ = false;  // our reload was asked for and has not started
  bool reloading_ = false;       // our reload without shared memory is under way
  bool reloaded_ = false;        // this navigation was loaded again once already
  std::string target_;           // where the main-frame navigation under way goes, once its response is in
};

}  // namespace platform::gtk
