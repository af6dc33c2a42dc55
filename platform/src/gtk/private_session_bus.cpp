#include "private_session_bus.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

namespace platform::gtk {
namespace {

// How long a start waits for the bus to name its address; it takes some milliseconds.
constexpr int address_wait_ms = 3000;

// The bus ends with the program even when the program is killed.
void end_with_parent(gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); }

std::string read_address(int from) {
  std::string line;
  const gint64 deadline = g_get_monotonic_time() + gint64{address_wait_ms} * 1000;
  while (line.find('\n') == std::string::npos) {
    const gint64 left_ms = (deadline - g_get_monotonic_time()) / 1000;
    if (left_ms <= 0) return {};
    pollfd ready{from, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left_ms)) <= 0) return {};
    char chunk[256];
    const ssize_t got = read(from, chunk, sizeof chunk);
    if (got <= 0) return {};
    line.append(chunk, static_cast<std::size_t>(got));
  }
  return line.substr(0, line.find('\n'));
}

void stop(GPid pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  g_spawn_close_pid(pid);
}

}  // namespace

std::unique_ptr<PrivateSessionBus> PrivateSessionBus::start() {
  // The system's session configuration: a socket in the temporary folder, the user's services.
  gchar* argv[] = {const_cast<gchar*>("dbus-daemon"), const_cast<gchar*>("--session"),
                   const_cast<gchar*>("--nofork"), const_cast<gchar*>("--nopidfile"),
                   const_cast<gchar*>("--print-address=1"), nullptr};
  GPid pid = 0;
  gint output = -1;
  const auto flags =
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL);
  if (g_spawn_async_with_pipes(nullptr, argv, nullptr, flags, &end_with_parent, nullptr, &pid, nullptr, &output,
                               nullptr, nullptr) == FALSE) {
    return nullptr;
  }
  std::string address = read_address(output);
  close(output);
  if (address.empty()) {
    stop(pid);
    return nullptr;
  }
  return std::unique_ptr<PrivateSessionBus>(new PrivateSessionBus(pid, std::move(address)));
}

PrivateSessionBus::~PrivateSessionBus() { stop(pid_); }

}  // namespace platform::gtk
