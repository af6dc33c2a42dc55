// The application: a description (plug-ins, setup step, handlers) is built together with the context
// into an application, whose event loop then runs on the calling thread until the last window is gone.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/context.hpp"
#include "platform/plugin.hpp"
#include "platform/result.hpp"

namespace platform {

class Window;
class Webview;
class AppState;

struct RunEvent {
  enum class Kind { ready, exit_requested, exit };
  Kind kind = Kind::ready;
  // exit_requested: the code asked for (none when the last window closed); exit: the final code.
  std::optional<int> exit_code;
  // exit_requested only: keeps the loop running.
  std::function<void()> prevent_exit;
};

// A page-to-shell command that reached the application's own handler.
struct CommandRequest {
  std::string name;
  std::string payload;
};
struct CommandReply {
  bool found = false;
  std::string body;                  // the result as JSON text
  std::optional<std::string> error;  // set when the command ran and failed: the page's request fails with it
};
using CommandHandler = std::function<CommandReply(App&, const CommandRequest&)>;

using SetupStep = std::function<Status(App&)>;
using EventHandler = std::function<void(App&, RunEvent&)>;

// The handle through which the running application is reached (windows, web views, exit).
class App {
 public:
  explicit App(AppState& state) : state_(&state) {}

  std::optional<Window> get_window(std::string_view label) const;
  std::optional<Webview> get_webview(std::string_view label) const;
  const Context& context() const;
  // Asks the event loop to end with `code` (the exit-requested event may prevent it).
  void exit(int code) const;
  // For a plug-in's initialisation: once it returns, the build releases everything the platform
  // holds and ends the process with `code`, before any window exists and before the loop runs.
  void end_during_build(int code) const;

  AppState& state() const { return *state_; }

 private:
  AppState* state_;
};

class AppDescription {
 public:
  // The platform's defaults: no plug-ins, a setup step that does nothing and succeeds, the default
  // command handler that answers no command.
  AppDescription();

  AppDescription& add_plugin(std::unique_ptr<Plugin> plugin);
  AppDescription& set_setup(SetupStep step);
  AppDescription& set_command_handler(CommandHandler handler);

  std::vector<std::unique_ptr<Plugin>>& plugins() { return plugins_; }
  SetupStep& setup() { return setup_; }
  CommandHandler& command_handler() { return command_handler_; }

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupStep setup_;
  CommandHandler command_handler_;
};

class BuiltApp;

// Runs the event loop. The ready event comes first and once (the setup step runs inside it; its
// failure is a fatal stop). When the loop has been told to exit, every plug-in and the handler get the
// exit event, the platform releases what it holds, and the process exits with the loop's code.
[[noreturn]] void run(BuiltApp app, EventHandler handler);

class BuiltApp {
 public:
  explicit BuiltApp(std::unique_ptr<AppState> state);
  BuiltApp(BuiltApp&&) noexcept;
  BuiltApp& operator=(BuiltApp&&) noexcept;
  ~BuiltApp();

  App handle() const;

 private:
  friend void run(BuiltApp app, EventHandler handler);  // takes the state over
  std::unique_ptr<AppState> state_;
};

// Creates the application state from the context and the description, the event loop on this thread,
// registers the built-in command groups, then initialises the plug-ins in the order they were added.
Result<BuiltApp> build(AppDescription description, Context context);

}  // namespace platform
