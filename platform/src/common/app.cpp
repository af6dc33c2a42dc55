// Building and running the application: the order of effects the shell relies on.
#include "platform/app.hpp"

#include <cstdlib>
#include <string>

#include "platform/assets.hpp"

#include "app_state.hpp"
#include "bridge/command_groups.hpp"
#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "platform/window.hpp"

namespace platform {

AppDescription::AppDescription()
    : setup_([](App&) { return Status(); }),
      command_handler_([](App&, const CommandRequest&) { return CommandReply{}; }) {}

AppDescription& AppDescription::add_plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}
AppDescription& AppDescription::set_setup(SetupStep step) {
  setup_ = std::move(step);
  return *this;
}
AppDescription& AppDescription::set_command_handler(CommandHandler handler) {
  command_handler_ = std::move(handler);
  return *this;
}

AppState::AppState(Context context, AppDescription description, std::unique_ptr<detail::Backend> backend)
    : context_(std::move(context)),
      plugins_(std::move(description.plugins())),
      setup_(std::move(description.setup())),
      command_handler_(std::move(description.command_handler())),
      backend_(std::move(backend)) {}

// Windows go before the backend that made them, plug-ins last: the reverse of construction.
AppState::~AppState() {
  windows_.clear();
  backend_.reset();
}

void AppState::emit(RunEvent& event) {
  App app = handle();
  for (auto& plugin : plugins_) plugin->on_event(app, event);
  if (handler_) handler_(app, event);
}

int AppState::run_loop(EventHandler handler) {
  handler_ = std::move(handler);
  return backend_->run([this] {
    App app = handle();
    // Windows listed in the configuration would be created here, before the setup step.
    if (Status status = setup_(app); !status) {
      fatal("Failed to setup app: error encountered during setup hook: " + status.error().text());
    }
    RunEvent ready{RunEvent::Kind::ready, std::nullopt, {}};
    emit(ready);
  });
}

void AppState::emit_exit(int code) {
  RunEvent event{RunEvent::Kind::exit, code, {}};
  emit(event);
}

Status AppState::add_window(const std::string& label, std::unique_ptr<detail::NativeWindow> window) {
  if (has_window(label)) return Error("a window with the label `" + label + "` already exists");
  windows_.emplace(label, std::move(window));
  return {};
}

detail::NativeWindow* AppState::find_window(std::string_view label) {
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

bool AppState::has_window(std::string_view label) const { return windows_.find(label) != windows_.end(); }

Status AppState::request(const std::string& label, std::function<Status(detail::NativeWindow&)> request) {
  if (backend_->on_loop_thread()) {
    detail::NativeWindow* window = find_window(label);
    if (!window) return Error("the window `" + label + "` no longer exists");
    return request(*window);
  }
  backend_->post([this, label, request = std::move(request)] {
    if (detail::NativeWindow* window = find_window(label)) (void)request(*window);
  });
  return {};
}

void AppState::request_exit(std::optional<int> code) {
  bool prevented = false;
  RunEvent event{RunEvent::Kind::exit_requested, code, [&prevented] { prevented = true; }};
  emit(event);
  if (!prevented) backend_->quit(code.value_or(0));
}

void AppState::window_destroyed(const std::string& label) {
  const auto it = windows_.find(label);
  if (it == windows_.end()) return;
  // The native window is gone: drop our handle after leaving the map, so that a destructor that
  // reports again finds nothing.
  std::unique_ptr<detail::NativeWindow> gone = std::move(it->second);
  windows_.erase(it);
  gone.reset();
  if (windows_.empty()) request_exit(std::nullopt);
}

bool AppState::navigation_allowed(std::string_view url) {
  for (auto& plugin : plugins_) {
    if (!plugin->on_navigation(url)) return false;
  }
  return true;
}

// The platform's default download handler: every download is accepted, to the path proposed.
bool AppState::download_requested(std::string_view url, std::string& path) {
  (void)url;
  (void)path;
  return true;
}

// No window-event handler is installed, and the page can only hear these through the bridge's event
// group, which the access rules refuse: the report ends here, as a debug diagnostic.
void AppState::drag_drop(const std::string& label, const detail::DragDropEvent& event) {
  static constexpr const char* kinds[] = {"enter", "over", "drop", "leave"};
  std::string text = "drag and drop on `" + label + "`: " + kinds[static_cast<int>(event.kind)] + " at " +
                     std::to_string(event.x) + "," + std::to_string(event.y);
  for (const std::string& path : event.paths) text += "\n  " + path;
  log::debug(text);
}

detail::PageBridge& AppState::page_bridge() {
  if (!bridge_) {
    static const EmbeddedAssets no_assets{std::span<const AssetEntry>{}};
    const AssetProvider& assets = context_.assets ? *context_.assets : static_cast<const AssetProvider&>(no_assets);
    bridge_ = detail::make_page_bridge(
        assets, detail::BridgeServices{&context_.access_rules, &command_groups_, [this](const CommandRequest& request) {
                                         App app = handle();
                                         return command_handler_(app, request);
                                       }});
  }
  return *bridge_;
}

std::optional<Window> App::get_window(std::string_view label) const {
  if (!state_->has_window(label)) return std::nullopt;
  return Window(*this, std::string(label));
}

std::optional<Webview> App::get_webview(std::string_view label) const {
  if (!state_->has_window(label)) return std::nullopt;
  return Webview(*this, std::string(label), std::string(label));
}

const Context& App::context() const { return state_->context(); }
void App::exit(int code) const { state_->request_exit(code); }
void App::end_during_build(int code) const { state_->end_during_build(code); }

BuiltApp::BuiltApp(std::unique_ptr<AppState> state) : state_(std::move(state)) {}
BuiltApp::BuiltApp(BuiltApp&&) noexcept = default;
BuiltApp& BuiltApp::operator=(BuiltApp&&) noexcept = default;
BuiltApp::~BuiltApp() = default;
App BuiltApp::handle() const { return App(*state_); }

Result<BuiltApp> build(AppDescription description, Context context) {
  std::unique_ptr<detail::Backend> backend = detail::make_backend();
  auto state = std::make_unique<AppState>(std::move(context), std::move(description), std::move(backend));
  if (Status loop = state->backend().create_event_loop(state->context()); !loop) {
    return Error("failed to create the event loop: " + loop.error().text());
  }
  App app = state->handle();
  // The built-in command groups, each initialised as it is registered, before any plug-in.
  detail::register_builtin_command_groups(state->command_groups(), app);
  for (auto& plugin : state->plugins()) {
    if (Status status = plugin->initialize(app); !status) {
      return Error("failed to initialize plugin `" + std::string(plugin->name()) + "`: " + status.error().text());
    }
    if (const std::optional<int> code = state->end_during_build_requested()) {
      // No window exists yet and the loop never ran: release what the platform holds, as any
      // orderly exit does, and end here.
      state.reset();
      std::exit(*code);
    }
  }
  return BuiltApp(std::move(state));
}

void run(BuiltApp app, EventHandler handler) {
  std::unique_ptr<AppState> state = std::move(app.state_);
  const int code = state->run_loop(std::move(handler));
  state->emit_exit(code);
  state.reset();
  std::exit(code);
}

}  // namespace platform
