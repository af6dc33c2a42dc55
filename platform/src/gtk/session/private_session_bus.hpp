// A D-Bus session bus of the program's own for a machine that has none, as dbus-run-session gives a
// command one, but with no services to start (see private_session_bus.cpp). The engine's web process
// connects to the session bus for every page that plays sound (to offer media keys) and warns on
// standard error when there is none, or when the address names none; with a bus of its own it finds
// one and stays quiet. The bus lives as long as the program: it is stopped after the engine's
// processes have ended, and ends with the program if that dies.
//
// The program makes the bus's listening socket itself and hands it to dbus-daemon (the daemon's
// systemd socket activation), so the address is good the moment start() returns: a client that
// connects before the daemon runs waits in the socket's queue and is answered once it does. Nothing
// has to wait for the daemon to start, which takes some 20 ms.
#pragma once

#include <glib.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace platform::gtk {

class PrivateSessionBus {
 public:
  // Makes the socket and starts dbus-daemon on it without waiting for it; null when it cannot be
  // started (not installed, no temporary folder).
  static std::unique_ptr<PrivateSessionBus> start();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
  ~PrivateSessionBus();

  // The address for DBUS_SESSION_BUS_ADDRESS.
  const std::string& address() const { return address_; }

  // Waits until the daemon has taken the socket (it names its address once it has read its
  // configuration and listens). False when it has not within some seconds, or has ended: it is
  // stopped then, and a client of the address is refused.
  bool wait_until_running();

 private:
  PrivateSessionBus(GPid pid, int announcement, std::string folder, std::string address);
  void stop();

  GPid pid_;
  std::string folder_;
  std::string address_;
  // Reads the daemon's announcement and ends a daemon that has not made it in time: a client that
  // waits in the socket's queue (the program's own thread among them, inside GTK or the engine) is
  // refused then instead of waiting for good.
  std::thread watch_;
  std::atomic<bool> running_{false};
};

}  // namespace platform::gtk
