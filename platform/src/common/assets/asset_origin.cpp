// The origin a web view names in its asset responses, fixed when the web view is created.
#include <string>

#include "platform/assets.hpp"

namespace platform {

std::string webview_origin(std::string_view scheme, std::string_view hostname, std::string_view port) {
  if (scheme == "http" || scheme == "https") {
    if (hostname.empty()) return "null";
    std::string origin = std::string(scheme) + "://" + std::string(hostname);
    if (!port.empty()) origin += ":" + std::string(port);
    return origin;
  }
  return "http://" + std::string(scheme) + ".localhost";
}

}  // namespace platform
