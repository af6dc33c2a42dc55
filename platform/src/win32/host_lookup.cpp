// The early lookup of the game's host (platform/network.hpp) is not made on Windows: the WebView2
// runtime's browser process is started with the web view's environment and resolves the name itself
// at the first navigation, and how far its own start lags behind the program's has not been measured
// with the real runtime (the stand-in runtime has no network stack). The address is accepted and left.
#include "platform/network.hpp"

namespace platform {

void look_up_host_early(std::string_view) {}

}  // namespace platform
