// A test-only program on the platform, never shipped: the shell's window (label `main`, the address in
// TALVENOR_GAME_URL, title "Talvenor") with two additions the shipped program must not have, so the
// Wine tests can see what the platform does with them:
//   - a plug-in whose navigation hook refuses every address containing "/vetoed/";
//   - a diagnostics sink that writes every diagnostic of the platform to standard error, one line each
//     prefixed "probe: ", where the platform's drag-and-drop reports show;
//   - an application command "echo" that answers with its payload as it arrived, so that a test sees
//     the bytes of a request body that reached the bridge (only a page of the local origin reaches it).
#include <windows.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/app.hpp"
#include "platform/context.hpp"
#include "platform/env.hpp"
#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "platform/plugin.hpp"
#include "platform/window.hpp"

namespace {

class VetoingPlugin final : public platform::Plugin {
 public:
  std::string_view name() const override { return "vetoing-probe"; }
  platform::Status initialize(platform::App&) override { return {}; }
  bool on_navigation(std::string_view url) override {
    const bool allowed = url.find("/vetoed/") == std::string_view::npos;
    std::fprintf(stderr, "probe: navigation hook %s %.*s\n", allowed ? "allows" : "refuses", static_cast<int>(url.size()),
                 url.data());
    std::fflush(stderr);
    return allowed;
  }
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  platform::log::set_sink([](platform::log::Level, std::string_view message) {
    std::string line(message);
    for (std::size_t at = 0; (at = line.find('\n', at)) != std::string::npos; at += 2) line.replace(at, 1, "\\n");
    std::fprintf(stderr, "probe: %s\n", line.c_str());
    std::fflush(stderr);
  });

  platform::Context context;
  context.config.product_name = "Talvenor probe";
  context.config.identifier = "com.vornhaldt.talvenor.probe";

  platform::AppDescription description;
  description.add_plugin(std::make_unique<VetoingPlugin>());
  description.set_command_handler([](platform::App&, const platform::CommandRequest& request) {
    if (request.name != "echo") return platform::CommandReply{};
    return platform::CommandReply{true, request.payload, std::nullopt};
  });
  description.set_setup([](platform::App& app) -> platform::Status {
    const platform::EnvValue address = platform::read_env("TALVENOR_GAME_URL");
    platform::Result<platform::Window> window =
        platform::WindowDescription(app, "main", platform::WebviewUrl::external(address.value))
            .title("Talvenor")
            .inner_size(1280.0, 800.0)
            .build();
    if (!window) return window.error();
    return {};
  });

  platform::Result<platform::BuiltApp> app = platform::build(std::move(description), std::move(context));
  if (!app) platform::fatal("probe: " + app.error().text());
  platform::run(std::move(app.value()), [](platform::App&, platform::RunEvent&) {});
}
