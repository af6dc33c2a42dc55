#include "unresponsive_page.hpp"

#include <optional>

#include "permissions/site_permissions.hpp"

namespace platform::detail::unresponsive_page {

std::string site_named(std::string_view address) {
  const std::optional<Site> site = site_of(address);
  return site ? site->shown : "null";
}

}  // namespace platform::detail::unresponsive_page
