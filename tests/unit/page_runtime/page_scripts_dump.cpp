// Writes the two initialisation scripts as the bridge assembles them, for the page runtime's tests:
//   page_scripts_dump http|custom  ->  the message script, a line "//--", then the runtime.
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "backend.hpp"
#include "bridge/page_bridge.hpp"
#include "platform/assets.hpp"

namespace platform::detail {
void fill_os_random(std::span<std::uint8_t> bytes) {
  std::random_device device;
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(device());
}
std::string local_origin_address(std::string_view path) { return "asset://localhost/" + std::string(path); }
}  // namespace platform::detail

int main(int argc, char** argv) {
  const bool http = argc > 1 && std::string_view(argv[1]) == "http";
  const platform::EmbeddedAssets assets{std::span<const platform::AssetEntry>{}};
  const auto bridge = platform::detail::make_page_bridge(assets);
  const platform::detail::PageScriptOptions options{
      http ? "windows" : "linux",
      http ? platform::detail::LocalSchemeForm::http_localhost : platform::detail::LocalSchemeForm::custom_scheme,
      "window.__hostPost"};
  std::printf("%s\n//--\n%s\n", bridge->message_script(options).c_str(), bridge->runtime_script(options).c_str());
  return 0;
}
