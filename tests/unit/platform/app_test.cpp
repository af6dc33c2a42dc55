// The order of effects of building and running an application, seen through a recording backend.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "app_state.hpp"
#include "bridge/page_bridge.hpp"
#include "platform/app.hpp"
#include "platform/window.hpp"
#include "test_backend.hpp"

namespace {

using test_backend::journal;
using ::testing::ElementsAre;

// Tests the order of effects in building and running an application against a recording backend.
// Plugins, setup steps and the backend append lines to one shared journal, which the tests compare
// with the expected sequence. build_with passes plugins and an optional setup step to
// platform::build, while open_main_window serves either as that setup step or as a direct call.
// Journal, task queue and fail_create_window outlive a single test, so a test resets those it
// depends on. platform::run ends the process, so the tests that call it are death tests, and their
// journal reaches the parent through stderr.
class RecordingPlugin final : public platform::Plugin {
 public:
  // A non-empty `fail` becomes the error text that initialize returns; the empty default means
  // success.
  explicit RecordingPlugin(std::string name, std::string fail = {}) : name_(std::move(name)), fail_(std::move(fail)) {}
  std::string_view name() const override { return name_; }
  platform::Status initialize(platform::App&) override {
    // Recorded before the failure check, so a plugin that fails still leaves its line in the
    // journal.
    journal().push_back("initialize " + name_);
    if (!fail_.empty()) return platform::Error(fail_);
    return {};
  }
  void on_event(platform::App&, const platform::RunEvent& event) override {
    // Indexed by the numeric value of event.kind, so the order must match the enumerators of
    // RunEvent::Kind, and a new kind needs an entry here.
    static constexpr const char* kinds[] = {"ready", "exit_requested", "exit"};
    std::string entry = name_ + " got " + kinds[static_cast<int>(event.kind)];
    // The code is added only when the event carries one. That separates "exit_requested", caused
    // by closing the last window, from "exit_requested 7", caused by exit(7).
    if (event.exit_code) entry += " " + std::to_string(*event.exit_code);
    journal().push_back(entry);
    if (event.kind == platform::RunEvent::Kind::exit) {
      // The process ends after this event: hand the journal to the death test through stderr.
      for (const auto& line : journal()) std::fprintf(stderr, "%s\n", line.c_str());
    }
  }

 private:
  std::string name_;
  std::string fail_;
};

platform::Result<platform::BuiltApp> build_with(std::vector<std::unique_ptr<platform::Plugin>> plugins,
                                                platform::SetupStep setup = {}) {
  platform::AppDescription description;
  for (auto& plugin : plugins) description.add_plugin(std::move(plugin));
  // An empty setup is never handed over, so tests without one build a description that has no
  // setup step.
  if (setup) description.set_setup(std::move(setup));
  return platform::build(std::move(description), platform::Context{});
}

// Filled by push_back because the elements of an initializer_list are const, and a unique_ptr
// cannot be copied out of one.
std::vector<std::unique_ptr<platform::Plugin>> plugins(std::initializer_list<const char*> names) {
  std::vector<std::unique_ptr<platform::Plugin>> list;
  for (const char* name : names) list.push_back(std::make_unique<RecordingPlugin>(name));
  return list;
}

// Fits both as a setup step and as a direct call. "setup" is recorded first, so it appears in the
// journal even when the window is then refused. The label is fixed to "main", so a second call on
// the same application collides with the first.
platform::Status open_main_window(platform::App& app, const std::string& address) {
  journal().push_back("setup");
  auto window = platform::WindowDescription(app, "main", platform::WebviewUrl::external(address))
                    .title("Title")
                    .inner_size(1280.0, 800.0)
                    .min_inner_size(960.0, 600.0)
                    .build();
  // Passes the window's error on unchanged, so a caller sees the backend's or the address check's
  // own text.
  if (!window) return window.error();
  return {};
}

TEST(Build, CreatesTheLoopThenInitialisesPluginsInTheOrderAdded) {
  journal().clear();
  auto app = build_with(plugins({"first", "second"}));
  ASSERT_TRUE(app.ok());
  // The exact list also shows that building neither enters the loop nor creates a window.
  EXPECT_THAT(journal(), ElementsAre("create_event_loop", "initialize first", "initialize second"));
}

TEST(Build, APluginThatFailsStopsTheBuildWithAPrintableError) {
  journal().clear();
  std::vector<std::unique_ptr<platform::Plugin>> list;
  list.push_back(std::make_unique<RecordingPlugin>("broken", "no lock"));
  list.push_back(std::make_unique<RecordingPlugin>("later"));
  auto app = build_with(std::move(list));
  ASSERT_FALSE(app.ok());
  // The message wraps the plugin's own text, "no lock", together with the name it reports.
  EXPECT_EQ(app.error().text(), "failed to initialize plugin `broken`: no lock");
  // No line for "later": the first failure ends the initialisation of the remaining plugins.
  EXPECT_THAT(journal(), ElementsAre("create_event_loop", "initialize broken"));
}

// Sees which built-in command groups exist when the plug-ins are initialised.
class GroupsPlugin final : public platform::Plugin {
 public:
  std::string_view name() const override { return "groups"; }
  platform::Status initialize(platform::App& app) override {
    seen = app.state().command_groups().names();
    return {};
  }
  std::vector<std::string> seen;
};

TEST(Build, RegistersTheBuiltInCommandGroupsBeforeThePlugins) {
  journal().clear();
  auto plugin = std::make_unique<GroupsPlugin>();
  // Taken before the unique_ptr is moved into the list, because `plugin` is null afterwards. It is
  // read only while `app` is still in scope.
  GroupsPlugin* groups = plugin.get();
  std::vector<std::unique_ptr<platform::Plugin>> list;
  list.push_back(std::move(plugin));
  auto app = build_with(std::move(list));
  ASSERT_TRUE(app.ok());
  EXPECT_THAT(groups->seen,
              ElementsAre("path", "event", "window", "webview", "app", "image", "resources", "menu", "tray"));
}

// The page bridge of a built application: the context's rules decide, and what they allow reaches the
// built-in group, which acts on the requesting window.
TEST(Build, ThePageBridgeJudgesByTheContextsRules) {
  journal().clear();
  platform::Context context;
  platform::GrantTables grants;
  grants.allowed_commands["plugin:window|title"] = {platform::Grant{"test", {"main"}, {"main"}, true, false}};
  context.access_rules = platform::AccessRules(platform::builtin_permission_catalogue(), std::move(grants));
  auto app = platform::build(platform::AppDescription{}, std::move(context));
  ASSERT_TRUE(app.ok());
  platform::App handle = app.value().handle();
  ASSERT_TRUE(platform::WindowDescription(handle, "main", platform::WebviewUrl::external("https://game.example/"))
                  .title("Title")
                  .build()
                  .ok());
  platform::detail::PageBridge& bridge = handle.state().page_bridge();
  const std::string script = bridge.runtime_script({"linux", platform::detail::LocalSchemeForm::custom_scheme, "f"});
  // 15 is the length of the searched text, including the opening quote, so `at` points to the
  // first character of the token. The next 64 characters are the token that requests must carry.
  const std::size_t at = script.find("const token = \"") + 15;
  const std::string token = script.substr(at, 64);
  const auto ask = [&](std::string_view name, std::string_view origin) {
    std::string answer;
    bridge.local_schemes().at(1).handler(
        platform::detail::SchemeRequest{"POST", "ipc://localhost/" + std::string(name), {{"Bridge-Token", token}}, {}},
        platform::detail::RequestSource{"https://game.example", origin, "main"},
        [&answer](platform::HttpResponse response) { answer.assign(response.body.begin(), response.body.end()); });
    // The callback writes to the local `answer` by reference, so the response has to arrive before
    // the handler returns. A request left unanswered would show as an empty string.
    return answer;
  };
  // A successful answer is JSON, hence the quotes around the title; the refusals below are plain
  // text.
  EXPECT_EQ(ask("plugin:window|title", "test://localhost"), "\"Title\"");
  EXPECT_EQ(ask("plugin:window|title", "https://game.example"), "Command plugin:window|title not allowed by ACL");
  // The origin is accepted here, but set_title has no entry in the grants, which gives the same
  // refusal as a wrong origin.
  EXPECT_EQ(ask("plugin:window|set_title", "test://localhost"), "Command plugin:window|set_title not allowed by ACL");
  EXPECT_EQ(ask("greet", "test://localhost"), "Command greet not found");
}

// A second instance's guard: asks for the end of the process during its initialisation.
class EndingPlugin final : public platform::Plugin {
 public:
  std::string_view name() const override { return "ending"; }
  platform::Status initialize(platform::App& app) override {
    journal().push_back("initialize ending");
    app.end_during_build(0);
    return {};
  }
  // Released before the process ends: hand the journal to the death test through stderr.
  ~EndingPlugin() override {
    journal().push_back("released");
    for (const auto& line : journal()) std::fprintf(stderr, "%s\n", line.c_str());
  }
};

// The pattern is anchored at both ends, so it must match the whole of stderr. A line from the
// later plugin, from a window or from "build returned" would make it fail.
TEST(BuildDeathTest, APluginEndingTheProcessEndsItWithItsCodeBeforeLaterPluginsAndAnyWindow) {
  EXPECT_EXIT(
      {
        journal().clear();
        std::vector<std::unique_ptr<platform::Plugin>> list;
        list.push_back(std::make_unique<EndingPlugin>());
        list.push_back(std::make_unique<RecordingPlugin>("later"));
        auto app = build_with(std::move(list), [](platform::App& app) { return open_main_window(app, "https://e.com/"); });
        std::fprintf(stderr, "build returned\n");
        platform::run(std::move(app.value()), [](platform::App&, platform::RunEvent&) {});
      },
      ::testing::ExitedWithCode(0), "^create_event_loop\ninitialize ending\nreleased\n$");
}

TEST(RunDeathTest, ReadyComesFirstWithTheSetupInsideAndClosingTheLastWindowExitsWithZero) {
  // The statement runs in a child process, so clearing the journal and filling the task queue
  // there leaves the parent's copies alone.
  EXPECT_EXIT(
      {
        journal().clear();
        auto app = build_with(plugins({"guard"}), [](platform::App& app) {
          // Queued from within the setup step, so the window is closed only once the loop works
          // through its tasks, after "guard got ready".
          test_backend::tasks().push_back([] { test_backend::close_window("main"); });
          return open_main_window(app, "https://example.com/play/");
        });
        platform::run(std::move(app.value()), [](platform::App&, platform::RunEvent&) {});
      },
      ::testing::ExitedWithCode(0),
      "create_event_loop\ninitialize guard\nrun\nsetup\ncreate_window main https://example.com/play/\n"
      "guard got ready\nguard got exit_requested\nquit 0\nloop ended\nguard got exit 0\n");
}

TEST(RunDeathTest, AFailedSetupStepIsAFatalStop) {
  // The setup step runs inside run, not build, so the failure surfaces there, with exit code 101.
  // The pattern stops after "at " and leaves the location that follows open.
  EXPECT_EXIT(
      {
        test_backend::fail_create_window = "the web view could not be created";
        auto app = build_with({}, [](platform::App& app) { return open_main_window(app, "https://example.com/"); });
        platform::run(std::move(app.value()), [](platform::App&, platform::RunEvent&) {});
      },
      ::testing::ExitedWithCode(101),
      "^Failed to setup app: error encountered during setup hook: the web view could not be created\n  at ");
}

TEST(RunDeathTest, AnExitRequestCanBePreventedByTheHandler) {
  EXPECT_EXIT(
      {
        journal().clear();
        int requests = 0;
        auto app = build_with(plugins({"p"}), [](platform::App& app) {
          // The first task closes the last window, which raises an exit request without a code;
          // the handler prevents it and the loop goes on.
          test_backend::tasks().push_back([] { test_backend::close_window("main"); });
          // The second task asks for exit with code 7, and this request goes through. The handle
          // is copied into the task because `app` is only a reference parameter of the setup step.
          test_backend::tasks().push_back([handle = app] { handle.exit(7); });
          return open_main_window(app, "https://example.com/");
        });
        platform::run(std::move(app.value()), [&requests](platform::App&, platform::RunEvent& event) {
          // The && counts exit requests only, so the ready event does not use up the one
          // prevention. At the first request `requests` is 0 and the exit is prevented; at the
          // second it is 1 and code 7 stands.
          if (event.kind == platform::RunEvent::Kind::exit_requested && requests++ == 0) event.prevent_exit();
        });
      },
      ::testing::ExitedWithCode(7), "p got exit_requested\np got exit_requested 7\nquit 7\nloop ended\np got exit 7\n");
}

TEST(WindowDescription, RefusesDataAddressesBeforeAnyWindowExists) {
  journal().clear();
  // Clears a failure another test may have set, so that the error can only come from the address
  // check.
  test_backend::fail_create_window.clear();
  auto app = build_with({});
  ASSERT_TRUE(app.ok());
  platform::App handle = app.value().handle();
  const platform::Status status = open_main_window(handle, "data:text/html,<p>hi");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().text(), "invalid window url: data URLs are not supported");
  EXPECT_FALSE(handle.get_window("main").has_value());
  // There is no create_window line, so the address was refused before the backend was asked for a
  // window.
  EXPECT_THAT(journal(), ElementsAre("create_event_loop", "setup"));
}

TEST(WindowDescription, ALabelIsTakenOnce) {
  test_backend::fail_create_window.clear();
  auto app = build_with({});
  platform::App handle = app.value().handle();
  ASSERT_TRUE(open_main_window(handle, "https://example.com/").ok());
  // The first window is still open, so its label is taken even though the address is the same.
  const platform::Status again = open_main_window(handle, "https://example.com/");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().text(), "a window with the label `main` already exists");
}

TEST(WindowRequests, RunAtOnceOnTheLoopThreadAndAreQueuedFromAnyOther) {
  test_backend::fail_create_window.clear();
  // Leftover tasks would spoil the count of exactly two below.
  test_backend::tasks().clear();
  auto app = build_with({});
  platform::App handle = app.value().handle();
  ASSERT_TRUE(open_main_window(handle, "https://example.com/").ok());
  const platform::Window window = *handle.get_window("main");

  journal().clear();
  // The thread that built the application counts as the loop thread, so the effect is in the
  // journal as soon as the call returns.
  ASSERT_TRUE(window.show().ok());
  EXPECT_THAT(journal(), ElementsAre("show main"));

  journal().clear();
  // Capturing `window` by reference works because the thread is joined before the window goes out
  // of scope.
  std::thread other([&window] {
    // From another thread, ok means only that the request was queued; its effect comes when the
    // task runs.
    EXPECT_TRUE(window.show().ok());
    EXPECT_TRUE(window.set_focus().ok());
  });
  // Joining first makes it free of races to read the journal and the queue afterwards.
  other.join();
  EXPECT_TRUE(journal().empty());
  ASSERT_EQ(test_backend::tasks().size(), 2u);
  // Stands in for the loop by running the tasks from front to back. Each task is popped only after
  // it has run, so it is not destroyed while executing.
  while (!test_backend::tasks().empty()) {
    test_backend::tasks().front()();
    test_backend::tasks().pop_front();
  }
  EXPECT_THAT(journal(), ElementsAre("show main", "set_focus main"));
}

}  // namespace
