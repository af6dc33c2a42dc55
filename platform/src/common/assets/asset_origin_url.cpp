// webview_origin() for a parsed address, through the URL Standard's getters.
#include <string>

#include "platform/assets.hpp"
#include "url/url.hpp"

namespace platform {

std::string webview_origin(const url::Url& address) {
  std::string_view scheme = address.protocol();
  if (scheme.ends_with(':')) scheme.remove_suffix(1);
  return webview_origin(scheme, address.hostname(), address.port());
}

}  // namespace platform
