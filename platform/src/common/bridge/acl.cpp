// The rule store and its access check.
#include <algorithm>
#include <utility>

#include "platform/acl.hpp"

namespace platform {
namespace {

bool label_matches(const std::vector<std::string>& labels, std::string_view label) {
  return std::any_of(labels.begin(), labels.end(),
                     [label](const std::string& pattern) { return pattern == "*" || pattern == label; });
}

bool grant_holds(const Grant& grant, const AccessRequest& request) {
  const bool origin_ok = request.origin == RequestOrigin::local ? grant.local : grant.remote;
  return origin_ok && label_matches(grant.windows, request.window) && label_matches(grant.webviews, request.webview);
}

}  // namespace

AccessRules::AccessRules() : lock_(std::make_unique<std::mutex>()) {}

AccessRules::AccessRules(PermissionCatalogue catalogue, GrantTables grants)
    : catalogue_(std::move(catalogue)), grants_(std::move(grants)), lock_(std::make_unique<std::mutex>()) {}

// Moves happen only while the context is handed over, before any check can run.
AccessRules::AccessRules(AccessRules&& other) noexcept
    : catalogue_(std::move(other.catalogue_)), grants_(std::move(other.grants_)), lock_(std::move(other.lock_)) {}

AccessRules& AccessRules::operator=(AccessRules&& other) noexcept {
  catalogue_ = std::move(other.catalogue_);
  grants_ = std::move(other.grants_);
  lock_ = std::move(other.lock_);
  return *this;
}

AccessRules::~AccessRules() = default;

std::optional<std::vector<Grant>> AccessRules::resolve_access(const AccessRequest& request) const {
  if (!lock_) return std::nullopt;  // a moved-from store grants nothing
  std::lock_guard hold(*lock_);
  if (const auto denied = grants_.denied_commands.find(std::string(request.name));
      denied != grants_.denied_commands.end()) {
    for (const Grant& grant : denied->second) {
      if (grant_holds(grant, request)) return std::nullopt;
    }
  }
  const auto allowed = grants_.allowed_commands.find(std::string(request.name));
  if (allowed == grants_.allowed_commands.end()) return std::nullopt;
  std::vector<Grant> holding;
  for (const Grant& grant : allowed->second) {
    if (grant_holds(grant, request)) holding.push_back(grant);
  }
  if (holding.empty()) return std::nullopt;
  return holding;
}

AccessRules builtin_access_rules() {
  PermissionCatalogue catalogue = builtin_permission_catalogue();
  GrantTables grants;  // no capability: nothing allowed, nothing denied, no scopes, no application manifest
  return AccessRules(std::move(catalogue), std::move(grants));
}

}  // namespace platform
