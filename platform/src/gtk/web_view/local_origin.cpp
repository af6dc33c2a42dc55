// Where the embedded assets live on WebKitGTK: the asset scheme is a custom scheme of its own, so a
// page served from them has the address asset://localhost/<path> and the origin asset://localhost.
// Kept apart from the scheme handlers, which need the engine, so that the origin decision built on it
// can be tested without a display.
#include "backend.hpp"
#include "platform/assets.hpp"

namespace platform::detail {

std::string local_origin_address(std::string_view path) {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return std::string(asset_scheme) + "://localhost/" + std::string(path);
}

}  // namespace platform::detail
