// The GIO modules of ours for the engine's network process (network_process/): GLib loads the modules
// of every folder that GIO_EXTRA_MODULES names, so the folder beside the program is named there while
// the web context starts that process, and only then: no other process the program starts, nor the
// program itself when it first uses GIO later, sees it.
#pragma once

#include <optional>
#include <string>

namespace platform::gtk {

class NetworkProcessModules {
 public:
  // Adds the folder to GIO_EXTRA_MODULES, before any folder the user's environment names there.
  NetworkProcessModules();
  // Puts the variable back as it was.
  ~NetworkProcessModules();
  NetworkProcessModules(const NetworkProcessModules&) = delete;
  NetworkProcessModules& operator=(const NetworkProcessModules&) = delete;

 private:
  bool named_ = false;
  std::optional<std::string> before_;
};

}  // namespace platform::gtk
