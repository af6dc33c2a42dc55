// The seam between the backend-free core and one windowing backend (Win32 + WebView2, or GTK +
// WebKitGTK). The core owns the registry of windows and the order of events; a backend owns the event
// loop, the native windows and their web views.
#pragma once

#include <functional>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/context.hpp"
#include "platform/icon.hpp"
#include "platform/result.hpp"
#include "platform/window.hpp"

namespace platform::detail {

class PageBridge;

// What the shell's drop target reports; positions are in the web view's client coordinates, in
// physical pixels.
struct DragDropEvent {
  enum class Kind { enter, over, drop, leave };
  Kind kind = Kind::enter;
  std::vector<std::string> paths;  // enter and drop: every file of the drag, UTF-8
  int x = 0;
  int y = 0;
};

// Everything a backend needs to create one window with its web view.
struct NativeWindowSpec {
  WindowDescription::Settings settings;
  // The address the web view navigates to: an external URL as serialised, or the local origin's
  // address of an application path (see local_origin_address()).
  std::string address;
  // The icon to show when the description names none (the context's default window icon), or null.
  const Image* icon = nullptr;
};

// Calls from a backend into the core, always on the event-loop thread.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  // The native window is gone (closed by the user or destroyed); the core forgets it and, when no
  // window is left, raises the exit request.
  virtual void window_destroyed(const std::string& label) = 0;
  // Every top-level navigation of a web view; false cancels it.
  virtual bool navigation_allowed(std::string_view url) = 0;
  // A download the page started: `path` is the file the web view proposes; the handler may change it.
  // false cancels the download.
  virtual bool download_requested(std::string_view url, std::string& path) = 0;
  // Files dragged over or dropped on a window's web view (the shell's drop target took the drag).
  virtual void drag_drop(const std::string& label, const DragDropEvent& event) = 0;
  // The bridge, scripts and local schemes every web view of the application gets.
  virtual PageBridge& page_bridge() = 0;
};

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status set_focus() = 0;
  virtual Status minimize() = 0;
  virtual Status maximize() = 0;
  virtual std::string title() const = 0;
  virtual bool is_visible() const = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Creates the event loop on the calling thread (which becomes the loop thread) and probes for the
  // web-view runtime. `context` outlives the backend.
  virtual Status create_event_loop(const Context& context) = 0;

  // Creates a top-level window and its web view; `events` outlives the window.
  virtual Result<std::unique_ptr<NativeWindow>> create_window(const NativeWindowSpec& spec,
                                                              WindowEvents& events) = 0;

  // Calls `on_ready` first, before waiting for any message, then dispatches until quit() is called;
  // returns the code given to quit().
  virtual int run(const std::function<void()>& on_ready) = 0;

  // Tells the loop to end with `exit_code` once the message it is handling is finished.
  virtual void quit(int exit_code) = 0;

  // Safe from any thread: runs `task` on the loop thread, in order.
  virtual void post(std::function<void()> task) = 0;

  virtual bool on_loop_thread() const = 0;
};

// Defined by the backend compiled into this build.
std::unique_ptr<Backend> make_backend();

// Fills `bytes` from the operating system's random source (the per-run bridge token); defined by the
// backend. Failing to get randomness is fatal: a guessable token would let pages forge requests.
void fill_os_random(std::span<std::uint8_t> bytes);

// The address under which the web view reaches an application path (".../index.html"), by backend.
std::string local_origin_address(std::string_view path);

}  // namespace platform::detail
