// The state of a built application: the context, the plug-ins, the steps and handlers from the
// description, the backend, and the registry of windows and web views by label.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend.hpp"
#include "bridge/page_bridge.hpp"
#include "bridge/request_gate.hpp"
#include "platform/app.hpp"

namespace platform {

class AppState final : public detail::WindowEvents {
 public:
  AppState(Context context, AppDescription description, std::unique_ptr<detail::Backend> backend);
  ~AppState() override;

  const Context& context() const { return context_; }
  detail::Backend& backend() { return *backend_; }
  std::vector<std::unique_ptr<Plugin>>& plugins() { return plugins_; }
  // The built-in command groups, registered while the application is built.
  detail::CommandGroups& command_groups() { return command_groups_; }
  App handle() { return App(*this); }

  // Runs the loop until an exit nobody prevents; returns its exit code.
  int run_loop(EventHandler handler);
  // The exit event, to every plug-in and then the handler, once the loop has ended.
  void emit_exit(int code);

  // Registry. Windows and their web views share the label in this platform (one web view a window).
  Status add_window(const std::string& label, std::unique_ptr<detail::NativeWindow> window);
  detail::NativeWindow* find_window(std::string_view label);
  bool has_window(std::string_view label) const;

  // The window-request path: runs `request` at once on the loop thread, queues it otherwise (the
  // queued result is dropped, and a window that is gone by then is skipped).
  Status request(const std::string& label, std::function<Status(detail::NativeWindow&)> request);

  void request_exit(std::optional<int> code);

  // A plug-in's wish, during the build, that the process end with a code (see App::end_during_build).
  void end_during_build(int code) { end_during_build_ = code; }
  std::optional<int> end_during_build_requested() const { return end_during_build_; }

  // detail::WindowEvents
  void window_destroyed(const std::string& label) override;
  bool navigation_allowed(std::string_view url) override;
  bool download_requested(std::string_view url, std::string& path) override;
  void drag_drop(const std::string& label, const detail::DragDropEvent& event) override;
  detail::PageBridge& page_bridge() override;

 private:
  void emit(RunEvent& event);

  Context context_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupStep setup_;
  CommandHandler command_handler_;
  EventHandler handler_;
  std::unique_ptr<detail::Backend> backend_;
  detail::CommandGroups command_groups_;
  std::unique_ptr<detail::PageBridge> bridge_;  // made on first use, on the loop thread
  std::map<std::string, std::unique_ptr<detail::NativeWindow>, std::less<>> windows_;
  std::optional<int> end_during_build_;
};

}  // namespace platform
