/*
 * Stands in for the operating system's windows and event loop, so that the core can be tested in
 * one process without a screen. The core obtains the backend through make_backend, creates windows
 * and calls run, which works through the queue returned by tasks() on the calling thread. Selected
 * calls leave a line in the journal for tests to compare. A table of live windows links each label
 * to its event receiver, which is how close_window reports a closing to the core.
 */
#include "test_backend.hpp"

#include <map>
#include <optional>
#include <random>
#include <thread>

namespace test_backend {
namespace {

struct Window;
// Holds plain pointers and owns nothing: a window's destructor removes its entry, and the event
// receiver must stay alive as long as the entry is used.
std::map<std::string, std::pair<Window*, platform::detail::WindowEvents*>>& live_windows() {
  static std::map<std::string, std::pair<Window*, platform::detail::WindowEvents*>> windows;
  return windows;
}

struct Window final : platform::detail::NativeWindow {
  explicit Window(std::string label) : label(std::move(label)) {}
  ~Window() override { live_windows().erase(label); }
  platform::Status show() override {
    journal().push_back("show " + label);
    return {};
  }
  platform::Status hide() override { return {}; }
  platform::Status set_focus() override {
    journal().push_back("set_focus " + label);
    return {};
  }
  platform::Status minimize() override { return {}; }
  platform::Status maximize() override { return {}; }
  std::string title() const override { return title_text; }
  bool is_visible() const override { return true; }
  std::string label;
  std::string title_text;
};

class Backend final : public platform::detail::Backend {
 public:
  platform::Status create_event_loop(const platform::Context&) override {
    journal().push_back("create_event_loop");
    loop_thread_ = std::this_thread::get_id();
    return {};
  }
  platform::Result<std::unique_ptr<platform::detail::NativeWindow>> create_window(
      const platform::detail::NativeWindowSpec& spec, platform::detail::WindowEvents& events) override {
    // A forced failure returns before the journal is written, so it leaves no "create_window"
    // line.
    if (!fail_create_window.empty()) return platform::Error(fail_create_window);
    journal().push_back("create_window " + spec.settings.label + " " + spec.address);
    auto window = std::make_unique<Window>(spec.settings.label);
    window->title_text = spec.settings.title;
    live_windows()[spec.settings.label] = {window.get(), &events};
    return std::unique_ptr<platform::detail::NativeWindow>(std::move(window));
  }
  // Never waits for work: it ends when quit has been called or the queue is empty. Running dry
  // without a quit gives -1.
  int run(const std::function<void()>& on_ready) override {
    journal().push_back("run");
    on_ready();
    while (!quit_code_ && !tasks().empty()) {
      // The task leaves the queue before it runs, so anything it posts lines up behind the tasks
      // already waiting.
      auto task = std::move(tasks().front());
      tasks().pop_front();
      task();
    }
    journal().push_back("loop ended");
    return quit_code_.value_or(-1);
  }
  // Only stores the code. The running task finishes, and tasks still queued stay there unrun.
  void quit(int exit_code) override {
    journal().push_back("quit " + std::to_string(exit_code));
    quit_code_ = exit_code;
  }
  void post(std::function<void()> task) override { tasks().push_back(std::move(task)); }
  bool on_loop_thread() const override { return std::this_thread::get_id() == loop_thread_; }

 private:
  std::optional<int> quit_code_;
  std::thread::id loop_thread_;
};

}  // namespace

std::vector<std::string>& journal() {
  static std::vector<std::string> entries;
  return entries;
}

std::deque<std::function<void()>>& tasks() {
  static std::deque<std::function<void()>> queue;
  return queue;
}

// Only reports the closing; the table entry goes when the window object is destroyed. An unknown
// label does nothing.
void close_window(const std::string& label) {
  const auto it = live_windows().find(label);
  if (it != live_windows().end()) it->second.second->window_destroyed(label);
}

}  // namespace test_backend

namespace platform::detail {
std::unique_ptr<Backend> make_backend() { return std::make_unique<test_backend::Backend>(); }
std::string local_origin_address(std::string_view path) { return "test://localhost/" + std::string(path); }
void fill_os_random(std::span<std::uint8_t> bytes) {
  std::random_device device;
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(device());
}
}  // namespace platform::detail
