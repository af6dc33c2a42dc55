// The start-up routine, the setup step that opens the game window, and the re-activation callback
// that brings that window back when the program is launched again.
#include "lib.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app_config.hpp"
#include "context.hpp"
#include "embedded_assets.hpp"
#include "platform/app.hpp"
#include "platform/env.hpp"
#include "platform/fatal.hpp"
#include "platform/network.hpp"
#include "platform/single_instance.hpp"
#include "platform/thread.hpp"
#include "platform/window.hpp"
#include "url/url.hpp"

namespace talvenor {
namespace {

constexpr std::size_t context_thread_stack = 8 * 1024 * 1024;
constexpr const char* context_thread_name = "creates the generated application context";
constexpr const char* window_label = "main";
constexpr const char* window_title = "Talvenor";

// The game address as text: the environment's override when it is valid Unicode, else the built-in one.
std::string game_address_text() {
  platform::EnvValue value = platform::read_env("TALVENOR_GAME_URL");
  if (value.state == platform::EnvValue::State::set) return std::move(value.value);
  return std::string(config::builtin_game_address);
}

platform::Status setup(platform::App& app) {
  const url::ParseResult game_url = url::parse(game_address_text());
  if (!game_url) platform::fatal("invalid game url: " + std::string(url::name(game_url.error())));

  platform::Result<platform::Window> window =
      platform::WindowDescription(app, window_label, platform::WebviewUrl::external(std::string(game_url.value().href())))
          .title(window_title)
          .inner_size(1280.0, 800.0)
          .min_inner_size(960.0, 600.0)
          .build();
  if (!window) return window.error();
  return {};  // the platform owns the window now; it is found again by its label
}

// Another launch handed over to this instance: show the game window and bring it to the front. The
// launch's arguments and working directory mean nothing to the shell.
void reactivate(platform::App app, std::vector<std::string> arguments, std::string working_directory) {
  (void)arguments;
  (void)working_directory;
  const std::optional<platform::Webview> webview = app.get_webview(window_label);
  if (!webview) return;  // still starting, or already shutting down
  const platform::Window window = webview->window();
  for (const platform::Webview& hosted : window.webviews()) {
    if (hosted.label() != window.label()) return;  // not the one-web-view game window
  }
  (void)window.show();
  (void)window.set_focus();
}

platform::Context create_context() {
  std::optional<platform::Context> context;
  const platform::Result<platform::ThreadOutcome> outcome = platform::run_on_dedicated_thread(
      context_thread_stack, context_thread_name, [&context] { context = make_context(shell_assets::asset_table()); });
  if (!outcome) platform::fatal("unable to create thread with 8MiB stack: " + outcome.error().text());
  if (outcome.value() == platform::ThreadOutcome::fatal_stop) {
    // The constructor's own message is already written.
    std::fputs("the generated application context failed during creation\n", stderr);
    std::fflush(stderr);
    std::exit(platform::fatal_exit_code);
  }
  return std::move(*context);
}

}  // namespace

void run() {
  // The game's host is looked up while the program and the web engine start (nothing for an address
  // that does not parse: setup() stops with the reason).
  if (const url::ParseResult game_url = url::parse(game_address_text())) {
    platform::look_up_host_early(game_url.value().href());
  }
  platform::AppDescription description;
  description.add_plugin(platform::single_instance_guard(reactivate));
  description.set_setup(setup);

  platform::Context context = create_context();

  platform::Result<platform::BuiltApp> app = platform::build(std::move(description), std::move(context));
  if (!app) platform::fatal("error while running Talvenor: " + app.error().text());

  // Nothing is ever prevented: the loop ends when the last window is gone.
  platform::run(std::move(app.value()), [](platform::App&, platform::RunEvent&) {});
}

}  // namespace talvenor
