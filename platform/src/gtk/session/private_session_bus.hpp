// A D-Bus session bus of the program's own for a machine that has none, as dbus-run-session gives a
// command one, but with no services to start (see private_session_bus.cpp). The engine's web process
// connects to the session bus for every page that plays sound (to offer media keys) and warns on
// standard error when there is none, or when the address names none; with a bus of its own it finds
// one and stays quiet. The bus lives as long as the program: it is stopped after the engine's
// processes have ended, and ends with the program if that dies.
#pragma once

#include <glib.h>

#include <memory>
#include <string>

namespace platform::gtk {

class PrivateSessionBus {
 public:
  // Starts dbus-daemon and waits for its address; null when it cannot be started (not installed).
  static std::unique_ptr<PrivateSessionBus> start();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
  ~PrivateSessionBus();

  const std::string& address() const { return address_; }

 private:
  PrivateSessionBus(GPid pid, std::string address) : pid_(pid), address_(std::move(address)) {}

  GPid pid_;
  std::string address_;
};

}  // namespace platform::gtk
