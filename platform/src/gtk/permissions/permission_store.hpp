// The player's answers to the page's permission requests, kept in a file in the program's data
// folder (beside the page's own storage) and written whole on every answer.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "permissions/site_permissions.hpp"

namespace platform::gtk {

class PermissionStore {
 public:
  // The name of the answers file in the data folder; deleting it forgets every answer.
  static constexpr const char* file_name = "site-permissions.txt";

  // Reads the file in `folder`. A missing file holds no answers; one that cannot be read or
  // understood holds none either (nothing is granted on a guess), and a warning says so.
  explicit PermissionStore(const std::filesystem::path& folder);

  const detail::SitePermissions& answers() const { return answers_; }

  // Keeps the answer and writes the file again; a failed write is logged, the answer still holds
  // for this run.
  void remember(const std::string& origin, const std::vector<detail::PermissionKind>& kinds,
                const std::string& domain, detail::PermissionAnswer answer);

 private:
  std::filesystem::path path_;
  detail::SitePermissions answers_;
};

}  // namespace platform::gtk
