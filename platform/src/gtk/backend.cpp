// The GTK event loop: gtk_init on the calling thread, then a GLib main loop until quit().
#include "gtk_backend.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "close/page_leave.hpp"
#include "host_lookup.hpp"
#include "native_window.hpp"
#include "platform/log.hpp"
#include "session/engine_processes.hpp"
#include "session/machine.hpp"
#include "single_instance/launch_activation.hpp"
#include "web_view/cache_writes.hpp"
#include "web_view/page_leave.hpp"

namespace platform::gtk {
namespace {

// How long an exit waits for the engine to write the website data; a busy machine needs a few seconds.
constexpr std::chrono::milliseconds engine_end_limit{5000};

// What a desktop session's end, a launcher's stop button, a service manager and a terminal send: each
// ends the program as its windows' close buttons do, with exit code 0.
constexpr int ending_signals[] = {SIGTERM, SIGINT, SIGHUP};

}  // namespace

GtkBackend::~GtkBackend() {
  {
    std::lock_guard lock(posted_mutex_);
    // The main context still runs while the engine ends below: nothing posted from now on runs.
    closed_ = true;
    if (posted_source_ != 0) g_source_remove(posted_source_);
    posted_source_ = 0;
    posted_.clear();
  }
  // The windows are gone; their pages leave, and with them the web views go. The engine is given the
  // rest of the close's time to write its disk cache (what the page loaded last is there next run).
  // Releasing the last web context then lets the engine commit cookies and local storage and end its
  // processes, which the program must outlive. A helper that has not ended by the limit is ended:
  // nothing of the engine may run on after the program.
  const auto close_started = std::chrono::steady_clock::now();
  wait_for_pages_to_leave();
  wait_for_cache_writes(close_started + detail::page_leave_limit);
  const bool engine_started = web_context_.has_value();
  web_context_.reset();
  if (engine_started && !wait_for_engine_processes(engine_end_limit)) {
    log::warning("the web engine had not ended within " + std::to_string(engine_end_limit.count()) +
                 " ms of the exit: what the page stored last may be lost");
    end_engine_processes();
  }
  colour_scheme_.reset();
  private_bus_.reset();
  // Watched to the end of the process: a second signal during the close changes nothing. GLib gives a
  // signal its default action back when the signal's last source goes, and the process would then end
  // with that signal's status instead of 0 if one came in its last moments; so the sources stay, with
  // a callback that no longer reaches this object.
  for (guint id : signal_sources_) {
    if (GSource* source = g_main_context_find_source_by_id(nullptr, id)) {
      g_source_set_callback(source, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
    }
  }
  if (loop_ != nullptr) g_main_loop_unref(loop_);
}

Status GtkBackend::create_event_loop(const Context& context) {
  if (loop_ != nullptr) return Error("the event loop exists already");
  // The program name and class become the windows' WM_CLASS (and the Wayland application id): the
  // application identifier, which names the desktop entry, so that desktops link the windows to it.
  g_set_prgname(context.config.identifier.c_str());
  prepare_environment(machine());
  take_own_launch_tokens();
  // Before GTK starts threads that read the environment; an address of the user's, even an empty
  // one, is left as it is.
  if (!machine().session_bus && std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
    private_bus_ = PrivateSessionBus::start();
    if (private_bus_) setenv("DBUS_SESSION_BUS_ADDRESS", private_bus_->address().c_str(), 0);
  }
  // The engine's network process takes longer to start than GTK and the window: started first (its
  // environment complete), it is ready by the time the window's page asks for the game.
  Result<WebContext> created = WebContext::create(context);
  if (!created) return created.error();
  web_context_.emplace(std::move(created.value()));
  if (gtk_init_check(nullptr, nullptr) == FALSE) {
    return Error("cannot open the display (GTK could not be initialised)");
  }
  // The network process is starting; it looks the game's host up only once it runs.
  start_host_lookup(take_early_lookup_address());
  // After gtk_init, which sets the class to the capitalised program name.
  gdk_set_program_class(context.config.identifier.c_str());
  adopt_own_launch_tokens();
  context_ = &context;
  colour_scheme_.emplace();
  loop_thread_ = std::this_thread::get_id();
  loop_ = g_main_loop_new(nullptr, FALSE);
  // Through the loop, not in a signal handler: the close runs as any other event does.
  for (int number : ending_signals) signal_sources_.push_back(g_unix_signal_add(number, &GtkBackend::on_ending_signal, this));
  return {};
}

gboolean GtkBackend::on_ending_signal(gpointer self) {
  // With no window left to close (one is closing already, or none was made), the loop just ends.
  if (GtkNativeWindow::close_all() == 0) static_cast<GtkBackend*>(self)->quit(0);
  return G_SOURCE_CONTINUE;
}

Result<std::unique_ptr<detail::NativeWindow>> GtkBackend::create_window(const detail::NativeWindowSpec& spec,
                                                                        detail::WindowEvents& events) {
  if (loop_ == nullptr) return Error("the event loop does not exist yet");
  web_context_->serve_local_schemes(events.page_bridge());
  return GtkNativeWindow::create(spec, *web_context_, events);
}

int GtkBackend::run(const std::function<void()>& on_ready) {
  on_ready();
  // The program's bus was good from the start: whoever connected to it meanwhile (GTK, the engine's
  // processes) waited in its socket's queue for the daemon. Only now, with the game's page on its way,
  // does the program wait for the daemon itself; without it the address goes, so that no later helper
  // is given it (the processes started so far keep one that refuses them, as if there were no bus;
  // the address was the program's own, set only where there was none).
  if (private_bus_ && !private_bus_->wait_until_running()) {
    log::warning("the program's own session bus (dbus-daemon) did not start; the engine runs without one");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    private_bus_.reset();
  }
  // quit() may already have been called from inside the ready event.
  if (!exit_code_) g_main_loop_run(loop_);
  return exit_code_.value_or(0);
}

void GtkBackend::quit(int exit_code) {
  exit_code_ = exit_code;
  if (loop_ != nullptr) g_main_loop_quit(loop_);
}

void GtkBackend::post(std::function<void()> task) {
  std::lock_guard lock(posted_mutex_);
  if (closed_) return;
  posted_.push_back(std::move(task));
  // One idle source drains the whole queue, so tasks run in the order they were posted.
  if (posted_source_ == 0) posted_source_ = g_idle_add(&GtkBackend::run_posted, this);
}

gboolean GtkBackend::run_posted(gpointer self) {
  auto& backend = *static_cast<GtkBackend*>(self);
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard lock(backend.posted_mutex_);
    tasks.swap(backend.posted_);
    backend.posted_source_ = 0;
  }
  for (auto& task : tasks) task();
  return G_SOURCE_REMOVE;
}

bool GtkBackend::on_loop_thread() const { return std::this_thread::get_id() == loop_thread_; }

}  // namespace platform::gtk

namespace platform::detail {

std::unique_ptr<Backend> make_backend() { return std::make_unique<gtk::GtkBackend>(); }

}  // namespace platform::detail
