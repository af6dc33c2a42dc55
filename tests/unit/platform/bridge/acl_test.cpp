// The permission catalogue and grant tables the platform builds for an application that grants
// nothing, against the published table of groups, commands and default sets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "platform/acl.hpp"

namespace {

using ::testing::ElementsAre;

// Checks the built-in permission catalogue against a table of expected counts, then checks how
// access rules decide requests. Each table row holds a group's name and its number of commands,
// permissions and default permissions. The commands are not read from a list but gathered by
// commands_of from the permissions that name them, and hyphenated turns a command into the form
// used in permission identifiers. The last tests build rules with and without grants and ask them
// about single requests. Apart from the constant table the tests share no state, as each fetches
// its own catalogue or rules.
struct GroupShape {
  const char* name;
  std::size_t commands;
  std::size_t permissions;
  std::size_t default_permissions;
};

// Group, commands, permissions, permissions of the default set.
constexpr GroupShape table[] = {
    {"core", 0, 0, 9},           {"core:app", 16, 32, 8},   {"core:event", 4, 8, 4},
    {"core:image", 5, 10, 5},    {"core:menu", 22, 44, 22}, {"core:path", 8, 16, 8},
    {"core:resources", 1, 2, 1}, {"core:tray", 12, 24, 12}, {"core:webview", 18, 36, 4},
    {"core:window", 79, 158, 28},
};

// Commands are spelled with underscores and permission identifiers with hyphens: set_title belongs
// to allow-set-title and deny-set-title.
std::string hyphenated(std::string text) {
  std::replace(text.begin(), text.end(), '_', '-');
  return text;
}

// The commands a group's permissions name.
std::set<std::string> commands_of(const platform::GroupManifest& group) {
  // A set, because a command is named by both its allow and its deny permission and must count
  // once. In core:window, 158 permissions give 79 commands.
  std::set<std::string> commands;
  for (const auto& [id, permission] : group.permissions) {
    commands.insert(permission.commands_allowed.begin(), permission.commands_allowed.end());
    commands.insert(permission.commands_denied.begin(), permission.commands_denied.end());
  }
  return commands;
}

TEST(PermissionCatalogue, HoldsTheTenGroupsInOrderOfName) {
  const platform::PermissionCatalogue catalogue = platform::builtin_permission_catalogue();
  std::vector<std::string> names;
  for (const auto& [name, group] : catalogue) names.push_back(name);
  // The order matters here: "core" comes first because it is a prefix of the other names.
  EXPECT_THAT(names, ElementsAre("core", "core:app", "core:event", "core:image", "core:menu", "core:path",
                                 "core:resources", "core:tray", "core:webview", "core:window"));
}

TEST(PermissionCatalogue, GroupsHaveTheCountsOfTheTable) {
  const platform::PermissionCatalogue catalogue = platform::builtin_permission_catalogue();
  std::size_t commands = 0;
  std::size_t permissions = 0;
  for (const GroupShape& shape : table) {
    SCOPED_TRACE(shape.name);
    const auto it = catalogue.find(shape.name);
    // Has to be fatal, since the lines below dereference the iterator.
    ASSERT_NE(it, catalogue.end());
    EXPECT_EQ(commands_of(it->second).size(), shape.commands);
    EXPECT_EQ(it->second.permissions.size(), shape.permissions);
    EXPECT_EQ(it->second.default_set.permissions.size(), shape.default_permissions);
    commands += commands_of(it->second).size();
    permissions += it->second.permissions.size();
  }
  // The totals check the table itself: 16 + 4 + 5 + 22 + 8 + 1 + 12 + 18 + 79 = 165, and two
  // permissions for each command give 330.
  EXPECT_EQ(commands, 165u);
  EXPECT_EQ(permissions, 330u);
}

TEST(PermissionCatalogue, EveryCommandHasOneAllowAndOneDenyPermissionAndNothingElse) {
  // The loop keeps the temporary catalogue alive until it ends, so the references to name and
  // group stay valid.
  for (const auto& [name, group] : platform::builtin_permission_catalogue()) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(group.permission_sets.empty());
    EXPECT_FALSE(group.scope_schema.has_value());
    // Starting from the commands, this loop cannot meet a permission that names no command. The
    // count test above covers that case, as it leaves no room beyond two permissions per command.
    for (const std::string& command : commands_of(group)) {
      SCOPED_TRACE(command);
      const auto allow = group.permissions.find("allow-" + hyphenated(command));
      const auto deny = group.permissions.find("deny-" + hyphenated(command));
      ASSERT_NE(allow, group.permissions.end());
      ASSERT_NE(deny, group.permissions.end());
      // Matches only a list of exactly one element, so a permission that also covered a second
      // command would fail.
      EXPECT_THAT(allow->second.commands_allowed, ElementsAre(command));
      EXPECT_TRUE(allow->second.commands_denied.empty());
      EXPECT_THAT(deny->second.commands_denied, ElementsAre(command));
      EXPECT_TRUE(deny->second.commands_allowed.empty());
      for (const auto* permission : {&allow->second, &deny->second}) {
        EXPECT_FALSE(permission->version || permission->description || permission->scope || permission->platforms);
      }
    }
  }
}

TEST(PermissionCatalogue, DefaultSetsAllowOnlyCommandsOfTheirGroup) {
  for (const auto& [name, group] : platform::builtin_permission_catalogue()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(group.default_set.identifier, "default");
    // The defaults of "core" are whole sets such as "core:path:default", not allow- identifiers,
    // so the checks below do not apply to it.
    if (name == "core") continue;
    for (const std::string& id : group.default_set.permissions) {
      // rfind with position 0 can match only at the start, which makes this a test for the prefix.
      EXPECT_EQ(id.rfind("allow-", 0), 0u) << id;
      EXPECT_TRUE(group.permissions.count(id)) << id;
    }
    // Copying the list into a set drops duplicates, so equal sizes mean that no permission is
    // listed twice.
    const std::set<std::string> distinct(group.default_set.permissions.begin(), group.default_set.permissions.end());
    EXPECT_EQ(distinct.size(), group.default_set.permissions.size());
  }
}

TEST(PermissionCatalogue, CoreNamesTheNineGroupDefaultsInOrder) {
  const platform::PermissionCatalogue catalogue = platform::builtin_permission_catalogue();
  // Refers into the local catalogue, which must therefore stay a named variable for the whole
  // test. at() throws if the group is missing.
  const platform::GroupManifest& core = catalogue.at("core");
  EXPECT_TRUE(core.permissions.empty());
  // This order is the set's own, with path first, and not the alphabetical order of the catalogue.
  EXPECT_THAT(core.default_set.permissions,
              ElementsAre("core:path:default", "core:event:default", "core:window:default", "core:webview:default",
                          "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
                          "core:tray:default"));
}

TEST(PermissionCatalogue, NamesTheCommandsPagesAreKnownToAskFor) {
  const platform::PermissionCatalogue catalogue = platform::builtin_permission_catalogue();
  const platform::GroupManifest& window = catalogue.at("core:window");
  for (const char* id : {"allow-set-title", "allow-start-dragging", "allow-toggle-maximize"}) {
    EXPECT_TRUE(window.permissions.count(id)) << id;
  }
  const auto& window_defaults = window.default_set.permissions;
  // The maximise toggle is among the window group's defaults, the title setter and dragging are not.
  EXPECT_NE(std::find(window_defaults.begin(), window_defaults.end(), "allow-toggle-maximize"), window_defaults.end());
  // set-title exists as a permission, as checked above, but an application that takes only the
  // window defaults does not get it.
  EXPECT_EQ(std::find(window_defaults.begin(), window_defaults.end(), "allow-set-title"), window_defaults.end());
  EXPECT_TRUE(catalogue.at("core:event").permissions.count("allow-listen"));
}

TEST(AccessRules, GrantNothingAndHaveNoApplicationManifest) {
  const platform::AccessRules rules = platform::builtin_access_rules();
  EXPECT_EQ(rules.catalogue().size(), 10u);
  EXPECT_TRUE(rules.grants().allowed_commands.empty());
  EXPECT_TRUE(rules.grants().denied_commands.empty());
  EXPECT_TRUE(rules.grants().command_scopes.empty());
  EXPECT_TRUE(rules.grants().global_scopes.empty());
  EXPECT_FALSE(rules.grants().has_app_manifest);
  // The catalogue knows this command, yet the request is refused even for a local page in "main":
  // being listed grants nothing without an entry in the grant tables.
  EXPECT_FALSE(rules.resolve_access({"plugin:window|set_title", "main", "main", platform::RequestOrigin::local}));
}

TEST(AccessRules, AGrantHoldsOnlyForItsWindowsAndOrigins) {
  platform::GrantTables grants;
  // The two flags at the end stand for local and remote origins; this grant admits local requests
  // only.
  grants.allowed_commands["plugin:window|title"] = {platform::Grant{"local-main", {"main"}, {"*"}, true, false}};
  grants.allowed_commands["plugin:window|show"] = {platform::Grant{"everywhere", {"*"}, {"*"}, true, true}};
  // Overlaps the "*" grant for the same command, so that window "other" is both allowed and
  // denied.
  grants.denied_commands["plugin:window|show"] = {platform::Grant{"not-here", {"other"}, {"*"}, true, true}};
  platform::AccessRules rules(platform::builtin_permission_catalogue(), std::move(grants));
  using platform::RequestOrigin;
  // Uses one label for both label fields of the request and reduces the answer to whether a grant
  // was found.
  const auto check = [&rules](const char* name, const char* window, RequestOrigin origin) {
    return rules.resolve_access({name, window, window, origin}).has_value();
  };
  EXPECT_TRUE(check("plugin:window|title", "main", RequestOrigin::local));
  EXPECT_FALSE(check("plugin:window|title", "main", RequestOrigin::remote));
  EXPECT_FALSE(check("plugin:window|title", "other", RequestOrigin::local));
  EXPECT_TRUE(check("plugin:window|show", "main", RequestOrigin::remote));
  // "other" matches the "*" grant as well as the denial, and the denial wins.
  EXPECT_FALSE(check("plugin:window|show", "other", RequestOrigin::remote));  // denied there
  // hide is in neither table, and a command without an entry is refused.
  EXPECT_FALSE(check("plugin:window|hide", "main", RequestOrigin::local));

  // Moved rules must still find their grants, so nothing inside may depend on the old object.
  // `check` refers to `rules` and is not called after this point.
  const platform::AccessRules moved = std::move(rules);
  EXPECT_TRUE(moved.resolve_access({"plugin:window|show", "main", "main", RequestOrigin::local}));
}

}  // namespace
