// The page-to-shell access rules: the permission catalogue of the built-in command groups and the
// grant tables resolved from the application's capabilities.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace platform {

struct Permission {
  std::string identifier;
  std::vector<std::string> commands_allowed;
  std::vector<std::string> commands_denied;
};

struct PermissionSet {
  std::string identifier;
  std::vector<std::string> permissions;
};

struct GroupManifest {
  PermissionSet default_set;
  std::map<std::string, Permission> permissions;
  std::map<std::string, PermissionSet> permission_sets;
};

// Resolved grants: request name to the grants that allow or deny it.
struct GrantTables {
  std::map<std::string, std::vector<std::string>> allowed_commands;
  std::map<std::string, std::vector<std::string>> denied_commands;
  bool has_app_manifest = false;
};

struct AccessRules {
  std::map<std::string, GroupManifest> catalogue;  // ordered by group name
  GrantTables grants;
};

}  // namespace platform
