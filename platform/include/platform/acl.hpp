// The page-to-shell access rules: the permission catalogue of the built-in command groups and the
// grant tables resolved from the application's capabilities, kept together in one rule store.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Permission {
  std::string identifier;
  std::optional<std::string> version;
  std::optional<std::string> description;
  std::vector<std::string> commands_allowed;
  std::vector<std::string> commands_denied;
  std::optional<std::string> scope;  // scope data as JSON text
  // The operating systems the permission is limited to; none: it holds on every system.
  std::optional<std::vector<std::string>> platforms;
};

struct PermissionSet {
  std::string identifier;
  std::vector<std::string> permissions;  // identifiers, in order
};

struct GroupManifest {
  PermissionSet default_set;                             // identifier "default"
  std::map<std::string, Permission> permissions;         // by identifier
  std::map<std::string, PermissionSet> permission_sets;  // further sets, by identifier
  std::optional<std::string> scope_schema;               // JSON schema text
};

// Group name ("core", "core:window", ...) to its manifest, ordered by group name.
using PermissionCatalogue = std::map<std::string, GroupManifest>;

// Where a request comes from: local when the requesting page is served from the local origin of the
// embedded assets, remote for every other page. Decided by the shell, never by the page.
enum class RequestOrigin { local, remote };

// One grant of a command, resolved from a capability: for which windows, web views and origins.
struct Grant {
  std::string capability;
  std::vector<std::string> windows;   // labels; "*" matches every label
  std::vector<std::string> webviews;  // labels; "*" matches every label
  bool local = true;                  // holds for pages from the local origin
  bool remote = false;                // holds for remote pages
};

struct GrantTables {
  std::map<std::string, std::vector<Grant>> allowed_commands;  // request name to the grants that allow it
  std::map<std::string, std::vector<Grant>> denied_commands;   // request name to the grants that deny it
  std::map<std::uint64_t, std::string> command_scopes;          // scope key to scope (JSON text)
  std::map<std::string, std::string> global_scopes;             // group name to scope (JSON text)
  bool has_app_manifest = false;  // the application has permissions for commands of its own
};

struct AccessRequest {
  std::string_view name;  // the request name, e.g. "plugin:window|set_title"
  std::string_view window;
  std::string_view webview;
  RequestOrigin origin = RequestOrigin::remote;
};

// The rule store: fixed once built; every access check holds its one lock while it runs.
class AccessRules {
 public:
  AccessRules();
  AccessRules(PermissionCatalogue catalogue, GrantTables grants);
  AccessRules(AccessRules&& other) noexcept;
  AccessRules& operator=(AccessRules&& other) noexcept;
  ~AccessRules();

  // The access check: the grants that allow the request, or none (also when a grant denies it).
  std::optional<std::vector<Grant>> resolve_access(const AccessRequest& request) const;

  const PermissionCatalogue& catalogue() const { return catalogue_; }
  const GrantTables& grants() const { return grants_; }

 private:
  PermissionCatalogue catalogue_;
  GrantTables grants_;
  std::unique_ptr<std::mutex> lock_;
};

// The manifests of the platform's nine built-in command groups and of the umbrella group "core".
PermissionCatalogue builtin_permission_catalogue();

// The access rules of an application that grants nothing: the built-in catalogue, then empty grant
// tables without an application manifest, then the store that holds both.
AccessRules builtin_access_rules();

}  // namespace platform
