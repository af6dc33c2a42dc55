// Fuzzes the web view's origin. Taken as an address, the input must give the URL Standard's origin of
// an http or https address and "http://<scheme>.localhost" for every other scheme; split at NUL bytes
// into scheme, hostname and port, it must follow the rules for those parts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/assets.hpp"
#include "text_reference.hpp"
#include "url/url.hpp"

using fuzz_reference::require;

namespace {

std::string reference_origin(std::string_view scheme, std::string_view hostname, std::string_view port) {
  const bool http = scheme == "http" || scheme == "https";
  if (!http) return "http://" + std::string(scheme) + ".localhost";
  if (hostname.empty()) return "null";
  return std::string(scheme) + "://" + std::string(hostname) + (port.empty() ? "" : ":" + std::string(port));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const url::ParseResult address = url::parse(input);
  if (address) {
    const url::Url& u = address.value();
    const std::string origin = platform::webview_origin(u);
    if (u.scheme() == "http" || u.scheme() == "https") {
      require(origin == u.origin(), "origin of an http(s) address");
    } else {
      require(origin == "http://" + std::string(u.scheme()) + ".localhost", "origin of another scheme");
    }
  }

  const std::size_t first = input.find('\0');
  const std::size_t second = first == std::string_view::npos ? first : input.find('\0', first + 1);
  if (second != std::string_view::npos) {
    const std::string_view scheme = input.substr(0, first);
    const std::string_view hostname = input.substr(first + 1, second - first - 1);
    const std::string_view port = input.substr(second + 1);
    require(platform::webview_origin(scheme, hostname, port) == reference_origin(scheme, hostname, port),
            "origin from parts");
  }
  return 0;
}
