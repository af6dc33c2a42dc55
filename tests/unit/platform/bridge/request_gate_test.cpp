// The request gate: token, request name, when the access check applies, the channel-data fetch, and
// the two failure texts, with handlers that record whether anything ran.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/request_gate.hpp"
#include "platform/acl.hpp"

namespace {

using platform::RequestOrigin;
using platform::detail::GateOutcome;
using platform::detail::GateRequest;

// As long as the token the page bridge makes, and uniform, so a forged one can differ in a single
// known place.
const std::string token(64, 'a');

struct GateFixture : ::testing::Test {
  GateFixture() {
    for (const char* group : {"path", "event", "window", "webview", "app", "image", "resources", "menu", "tray"}) {
      // `group` is captured by value because the loop variable changes; the pointer stays valid
      // since it refers to a string literal.
      groups.add(group, [this, group](const platform::detail::GroupCall& call) {
        ran.push_back(std::string(group) + "|" + std::string(call.command));
        // The quotes belong to the reply: the text is JSON, and a test that expects success
        // compares it with them.
        return platform::CommandReply{true, "\"ran\"", std::nullopt};
      });
    }
  }

  // Builds a fresh gate for each request over the fixture's groups and channels, so channel data
  // and the record of runs carry over from one request to the next.
  platform::detail::RequestGate gate(const platform::AccessRules& rules) {
    return platform::detail::RequestGate(token, rules, groups, [this](const platform::CommandRequest& request) {
      ran.push_back("app " + request.name);
      // A default reply counts as no answer, and the gate reports it as `not found`. That is how a
      // test sees that a request got past the access check.
      return platform::CommandReply{};  // the default handler answers no command
    }, channels);
  }

  // The token and the payload default to valid values, so a test spells out only what it wants to
  // be wrong.
  GateOutcome ask(const platform::AccessRules& rules, std::string_view name, RequestOrigin origin,
                  std::string_view with_token = token, std::string_view payload = "{}") {
    return gate(rules).handle(GateRequest{with_token, name, payload, origin, "main", "main"});
  }

  platform::AccessRules rules = platform::builtin_access_rules();
  platform::detail::CommandGroups groups;
  platform::detail::ChannelStore channels;
  std::vector<std::string> ran;
};

TEST(RequestName, SplitsGroupAndCommand) {
  struct Case {
    const char* name;
    bool plugin;
    const char* group;
    const char* command;
  };
  // Without the exact, lower-case `plugin:` prefix nothing is split and both parts stay empty.
  // With it, `plugin:a|b|c` gives group `a` and command `b`. A missing part is empty and not an
  // error, so `plugin:||` still counts as a plugin name.
  const Case cases[] = {
      {"plugin:window|set_title", true, "window", "set_title"},
      {"plugin:window", true, "window", ""},
      {"plugin:window|", true, "window", ""},
      {"plugin:a|b|c", true, "a", "b"},
      // The group ends at the first bar and the command at the next: what follows is neither.
      {"plugin:window|set_title|x", true, "window", "set_title"},
      {"plugin:window|set_title|x|y", true, "window", "set_title"},
      {"plugin:window|set_title|", true, "window", "set_title"},
      {"plugin:window||x", true, "window", ""},
      {"plugin:|x|y", true, "", "x"},
      {"plugin:||", true, "", ""},
      {"plugin:|listen", true, "", "listen"},
      {"plugin:", true, "", ""},
      {"window|set_title", false, "", ""},
      {"Plugin:window|set_title", false, "", ""},
      {"plugin window|x", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::detail::RequestName parsed = platform::detail::parse_request_name(c.name);
    EXPECT_EQ(parsed.plugin, c.plugin);
    EXPECT_EQ(parsed.group, c.group);
    EXPECT_EQ(parsed.command, c.command);
  }
}

TEST_F(GateFixture, RefusesEveryCatalogueCommandFromEveryOrigin) {
  std::size_t asked = 0;
  for (const auto& [group_name, group] : rules.catalogue()) {
    // `core` has no colon after it. Cutting five characters from this four-letter name would
    // throw, so it is skipped before the next line.
    if (group_name == "core") continue;
    // `core:window` becomes `window`, the form that request names use.
    const std::string short_name = group_name.substr(std::string("core:").size());
    for (const auto& [id, permission] : group.permissions) {
      for (const std::string& command : permission.commands_allowed) {
        const std::string name = "plugin:" + short_name + "|" + command;
        for (RequestOrigin origin : {RequestOrigin::remote, RequestOrigin::local}) {
          const GateOutcome outcome = ask(rules, name, origin);
          EXPECT_EQ(outcome.kind, GateOutcome::Kind::failed) << name;
          EXPECT_EQ(outcome.body, "Command " + name + " not allowed by ACL");
        }
        // Counts once per command and not per origin, so the 165 expected below stand for 330
        // requests.
        ++asked;
      }
    }
  }
  // Pins the number of commands so that an empty or shrunken catalogue cannot let the loops pass
  // without checking anything.
  EXPECT_EQ(asked, 165u);
  EXPECT_TRUE(ran.empty());
}

TEST_F(GateFixture, TheNamedCasesGetTheExactTexts) {
  struct Case {
    const char* name;
    RequestOrigin origin;
    const char* text;
  };
  // The local origin gains nothing for names with the plugin prefix. It matters for the others:
  // `greet` is refused from a remote page but reaches the application's handler from a local one.
  // `window|set_title` lacks the prefix, so it counts as an application command despite its bar.
  const Case cases[] = {
      {"plugin:window|set_title", RequestOrigin::remote, "Command plugin:window|set_title not allowed by ACL"},
      {"plugin:window|set_title", RequestOrigin::local, "Command plugin:window|set_title not allowed by ACL"},
      {"plugin:event|listen", RequestOrigin::remote, "Command plugin:event|listen not allowed by ACL"},
      {"plugin:window|start_dragging", RequestOrigin::remote, "Command plugin:window|start_dragging not allowed by ACL"},
      {"plugin:window|toggle_maximize", RequestOrigin::local, "Command plugin:window|toggle_maximize not allowed by ACL"},
      // A group that does not exist: the check comes before any handler is looked up.
      {"plugin:nosuch|thing", RequestOrigin::remote, "Command plugin:nosuch|thing not allowed by ACL"},
      {"plugin:nosuch|thing", RequestOrigin::local, "Command plugin:nosuch|thing not allowed by ACL"},
      {"plugin:window", RequestOrigin::local, "Command plugin:window not allowed by ACL"},
      // Without the prefix: the application's own commands; the local origin reaches its handler.
      {"greet", RequestOrigin::remote, "Command greet not allowed by ACL"},
      {"greet", RequestOrigin::local, "Command greet not found"},
      {"window|set_title", RequestOrigin::local, "Command window|set_title not found"},
  };
  for (const Case& c : cases) {
    const GateOutcome outcome = ask(rules, c.name, c.origin);
    EXPECT_EQ(outcome.kind, GateOutcome::Kind::failed) << c.name;
    EXPECT_EQ(outcome.body, c.text);
  }
  // Only the local requests without the prefix reached a handler, the application's.
  EXPECT_THAT(ran, ::testing::ElementsAre("app greet", "app window|set_title"));
}

TEST_F(GateFixture, ARequestWithoutTheTokenIsDroppedBeforeAnythingRuns) {
  std::string wrong = token;
  // Only the last character differs, so a comparison that stopped short of the end would accept
  // it.
  wrong.back() = 'b';
  for (std::string_view forged : {std::string_view(wrong), std::string_view(""), std::string_view(token).substr(0, 63),
                                  std::string_view(token + "a")}) {
    // One name for each way through the gate: a group command, an application command and the
    // channel fetch. The origin is local, from which `greet` would reach its handler if the token
    // were right.
    for (const char* name : {"plugin:window|set_title", "greet", platform::detail::channel_fetch_request.data()}) {
      const GateOutcome outcome = ask(rules, name, RequestOrigin::local, forged);
      EXPECT_EQ(outcome.kind, GateOutcome::Kind::dropped) << name;
      // Unlike a refusal, a dropped request carries no text that could be passed on.
      EXPECT_EQ(outcome.body, "");
    }
  }
  EXPECT_TRUE(ran.empty());
}

TEST_F(GateFixture, AGateWithoutATokenAcceptsNone) {
  // An empty token equals an empty token, so a plain comparison would let this request in. The
  // gate has to treat having no token as matching nothing. The null handler is not reached, as the
  // request is dropped first.
  auto empty = platform::detail::RequestGate("", rules, groups, nullptr, channels);
  EXPECT_FALSE(empty.token_matches(""));
  EXPECT_EQ(empty.handle(GateRequest{"", "greet", "{}", RequestOrigin::local, "main", "main"}).kind,
            GateOutcome::Kind::dropped);
}

TEST_F(GateFixture, TheChannelDataFetchPassesWithoutTheAccessCheck) {
  const std::uint64_t id = channels.open();
  ASSERT_TRUE(channels.push(id, "[1,2,3]"));
  const std::string name(platform::detail::channel_fetch_request);
  // The origin is remote and the rules hold no grant for this name, yet the data comes back. The
  // token alone decides here.
  const GateOutcome first = ask(rules, name, RequestOrigin::remote, token, std::to_string(id));
  EXPECT_EQ(first.kind, GateOutcome::Kind::ok);
  EXPECT_EQ(first.body, "[1,2,3]");
  // The first fetch took the data away, so the same id now finds nothing. Getting this text, and
  // not the one about a decimal number, also shows that spaces and line feeds around the id are
  // accepted.
  const GateOutcome second = ask(rules, name, RequestOrigin::remote, token, " " + std::to_string(id) + "\n");
  EXPECT_EQ(second.kind, GateOutcome::Kind::failed);
  EXPECT_EQ(second.body, "no data is waiting on channel " + std::to_string(id));
  // 18446744073709551616 is 2^64, one more than a 64-bit id can hold; it is refused rather than
  // wrapped round to 0.
  for (const char* payload : {"", "{}", "-1", "1x", "18446744073709551616"}) {
    const GateOutcome bad = ask(rules, name, RequestOrigin::remote, token, payload);
    EXPECT_EQ(bad.kind, GateOutcome::Kind::failed) << payload;
    EXPECT_EQ(bad.body, "the channel-data fetch needs a channel id as a decimal number");
  }
  EXPECT_TRUE(ran.empty());
}

TEST_F(GateFixture, AGrantedCommandReachesItsGroup) {
  platform::GrantTables grants;
  // This grant lets the local request through and leaves the remote one refused. The next one
  // differs in its wildcards and its last flag, and it admits a remote request.
  grants.allowed_commands["plugin:window|title"] = {platform::Grant{"test", {"main"}, {"main"}, true, false}};
  grants.allowed_commands["plugin:nosuch|thing"] = {platform::Grant{"test", {"*"}, {"*"}, true, true}};
  const platform::AccessRules granting(platform::builtin_permission_catalogue(), std::move(grants));
  const GateOutcome local = ask(granting, "plugin:window|title", RequestOrigin::local);
  EXPECT_EQ(local.kind, GateOutcome::Kind::ok);
  EXPECT_EQ(local.body, "\"ran\"");
  EXPECT_EQ(ask(granting, "plugin:window|title", RequestOrigin::remote).body,
            "Command plugin:window|title not allowed by ACL");
  // Allowed, but no such group is registered.
  EXPECT_EQ(ask(granting, "plugin:nosuch|thing", RequestOrigin::remote).body, "Command plugin:nosuch|thing not found");
  // One entry for three requests: neither the refused one nor the one for an unregistered group
  // ran a handler.
  EXPECT_THAT(ran, ::testing::ElementsAre("window|title"));
}

TEST_F(GateFixture, AnApplicationManifestSubjectsLocalRequestsToTheCheck) {
  platform::GrantTables grants;
  // With this flag unset, the same local `greet` passes the check and ends as `not found`. Setting
  // it without adding any grant turns that into a refusal, and the application's handler is no
  // longer reached.
  grants.has_app_manifest = true;
  const platform::AccessRules with_manifest(platform::builtin_permission_catalogue(), std::move(grants));
  EXPECT_EQ(ask(with_manifest, "greet", RequestOrigin::local).body, "Command greet not allowed by ACL");
  EXPECT_TRUE(ran.empty());
}

}  // namespace
