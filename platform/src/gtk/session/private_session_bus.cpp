#include "private_session_bus.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "single_instance/handover_client.hpp"

namespace platform::gtk {
namespace {

// How long a start waits for the bus to name its address; it takes some milliseconds.
constexpr int address_wait_ms = 3000;

// The system's session bus (/usr/share/dbus-1/session.conf) less its service folders. No desktop
// session shares this bus, so no screen reader or other assistive technology can reach the program
// through it (GTK's own accessibility bridge is off then, see machine.cpp); yet the engine asks the
// session bus for the accessibility bus, which the system's services would start for no one: a
// launcher, a second bus and the registry, three processes and some 5 MiB (see bench/startup). With
// nothing to start, the question fails at once. Nothing else that the program or the engine asks of
// this bus starts a service.
constexpr const char* bus_configuration = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// The configuration as a file for dbus-daemon, which reads it once as it starts; empty on failure.
std::string write_configuration() {
  gchar* path = nullptr;
  const gint file = g_file_open_tmp("talvenor-bus-XXXXXX.conf", &path, nullptr);
  if (file < 0) return {};
  const std::string text = bus_configuration;
  const bool written = write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(file);
  std::string kept = path;
  g_free(path);
  if (!written) {
    unlink(kept.c_str());
    return {};
  }
  return kept;
}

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
  // A socket in the temporary folder, as the system's session bus has, and no services to start.
  const std::string configuration = write_configuration();
  if (configuration.empty()) return nullptr;
  std::string configuration_option = "--config-file=" + configuration;
  gchar* argv[] = {const_cast<gchar*>("dbus-daemon"), configuration_option.data(),
                   const_cast<gchar*>("--nofork"), const_cast<gchar*>("--nopidfile"),
                   const_cast<gchar*>("--print-address=1"), nullptr};
  GPid pid = 0;
  gint output = -1;
  const auto flags =
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL);
  // Started before the toolkit has read the launcher's tokens, which are the program's own.
  gchar** environment = g_get_environ();
  environment = g_environ_unsetenv(environment, activation_token_variable);
  environment = g_environ_unsetenv(environment, startup_id_variable);
  const gboolean started = g_spawn_async_with_pipes(nullptr, argv, environment, flags, &end_with_parent, nullptr, &pid,
                                                    nullptr, &output, nullptr, nullptr);
  g_strfreev(environment);
  if (started == FALSE) {
    unlink(configuration.c_str());
    return nullptr;
  }
  std::string address = read_address(output);
  close(output);
  // Read by now (the bus names its address once it has read its configuration), or never.
  unlink(configuration.c_str());
  if (address.empty()) {
    stop(pid);
    return nullptr;
  }
  return std::unique_ptr<PrivateSessionBus>(new PrivateSessionBus(pid, std::move(address)));
}

PrivateSessionBus::~PrivateSessionBus() { stop(pid_); }

}  // namespace platform::gtk
