// The GTK event loop behind the platform's Backend seam: the GLib main loop of the calling thread,
// tasks posted from any thread in order, and the web-view environment shared by every window.
#pragma once

#include <glib.h>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "backend.hpp"
#include "colour_scheme.hpp"
#include "session/private_session_bus.hpp"
#include "web_view/web_context.hpp"

namespace platform::gtk {

class GtkBackend final : public detail::Backend {
 public:
  GtkBackend() = default;
  GtkBackend(const GtkBackend&) = delete;
  GtkBackend& operator=(const GtkBackend&) = delete;
  ~GtkBackend() override;

  Status create_event_loop(const Context& context) override;
  Result<std::unique_ptr<detail::NativeWindow>> create_window(const detail::NativeWindowSpec& spec,
                                                              detail::WindowEvents& events) override;
  int run(const std::function<void()>& on_ready) override;
  void quit(int exit_code) override;
  void post(std::function<void()> task) override;
  bool on_loop_thread() const override;

 private:
  static gboolean run_posted(gpointer self);
  static gboolean on_ending_signal(gpointer self);

  const Context* context_ = nullptr;
  std::thread::id loop_thread_;
  GMainLoop* loop_ = nullptr;
  std::optional<int> exit_code_;
  std::vector<guint> signal_sources_;  // SIGTERM, SIGINT and SIGHUP, watched from the loop's creation
  // Follows the desktop's light or dark preference from the loop's creation on.
  std::optional<DesktopColourScheme> colour_scheme_;
  // Created with the event loop, so that the engine starts while the program builds its window.
  std::optional<WebContext> web_context_;
  // The session bus of the program and its engine where the machine has none; stopped last.
  std::unique_ptr<PrivateSessionBus> private_bus_;

  std::mutex posted_mutex_;
  std::deque<std::function<void()>> posted_;
  guint posted_source_ = 0;  // the idle source that drains `posted_`, 0 when none is pending
  bool closed_ = false;      // set once the backend is being released: later tasks are dropped
};

}  // namespace platform::gtk
