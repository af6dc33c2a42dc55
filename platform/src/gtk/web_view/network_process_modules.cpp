#include "network_process_modules.hpp"

#include <cstdlib>

#include "beside_program.hpp"
#include "platform/log.hpp"

namespace platform::gtk {
namespace {

constexpr const char* variable = "GIO_EXTRA_MODULES";

}  // namespace

NetworkProcessModules::NetworkProcessModules() {
  const std::string folder = folder_beside_program(PLATFORM_NETWORK_PROCESS_FOLDER, PLATFORM_TLS_WARM_UP_MODULE);
  if (folder.empty()) {
    // Only a slower first connection: the engine's network process then reads its trust store when
    // the page's first connection needs it.
    log::warning("no " PLATFORM_NETWORK_PROCESS_FOLDER "/" PLATFORM_TLS_WARM_UP_MODULE
                 " beside the program: the first secure connection sets TLS up on its own");
    return;
  }
  if (const char* value = std::getenv(variable)) before_ = value;
  // A folder of the user's stays in the list; the search-path separator is ':' (G_SEARCHPATH_SEPARATOR).
  const std::string value = before_ && !before_->empty() ? folder + ":" + *before_ : folder;
  named_ = setenv(variable, value.c_str(), 1) == 0;
}

NetworkProcessModules::~NetworkProcessModules() {
  if (!named_) return;
  if (before_) {
    setenv(variable, before_->c_str(), 1);
  } else {
    unsetenv(variable);
  }
}

}  // namespace platform::gtk
