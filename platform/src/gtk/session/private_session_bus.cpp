#include "private_session_bus.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <glib/gstdio.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "single_instance/handover_client.hpp"

namespace platform::gtk {
namespace {

// How long the program waits for the daemon to take its socket; it takes some milliseconds.
constexpr int running_wait_ms = 3000;

// The socket's and the configuration's names in the bus's own folder.
constexpr const char* socket_name = "bus";
constexpr const char* configuration_name = "bus.conf";

// The system's session bus (/usr/share/dbus-1/session.conf) less its service folders. No desktop
// session shares this bus, so no screen reader or other assistive technology can reach the program
// through it (GTK's own accessibility bridge is off then, see machine.cpp); yet the engine asks the
// session bus for the accessibility bus, which the system's services would start for no one: a
// launcher, a second bus and the registry, three processes and some 5 MiB (see bench/startup). With
// nothing to start, the question fails at once. Nothing else that the program or the engine asks of
// this bus starts a service. It listens on the socket it is handed as descriptor 3 ("systemd:").
constexpr const char* bus_configuration = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>systemd:</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

bool write_file(const std::string& path, const std::string& text) {
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (file < 0) return false;
  const bool written = write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(file);
  return written;
}

// A listening socket at `path`, or -1.
int listen_at(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return -1;
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, SOMAXCONN) != 0) {
    close(listener);
    return -1;
  }
  return listener;
}

void remove_folder(const std::string& folder) {
  g_unlink((folder + "/" + socket_name).c_str());
  g_unlink((folder + "/" + configuration_name).c_str());
  g_rmdir(folder.c_str());
}

// Writes `value` in decimal at `to`, which has room for any pid; only what a child of fork may call.
void write_decimal(char* to, pid_t value) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) *to++ = digits[--count];
  *to = '\0';
}

// The daemon's process, from fork to exec: the socket as descriptor 3, the announcement pipe as
// standard output, nothing else open, and the activation variables naming this process (the daemon
// takes the socket only when LISTEN_PID is its own pid, which only the child knows).
[[noreturn]] void become_daemon(const char* program, char* const* argv, char* const* environment, char* pid_slot,
                                int listener, int announcement, int input, int errors, pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);  // the bus ends with the program even when the program is killed
  if (getppid() != parent) _exit(127);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Out of the way of 0 to 3 first, whatever their numbers were.
  const int moved[] = {fcntl(input, F_DUPFD, 10), fcntl(announcement, F_DUPFD, 10), fcntl(errors, F_DUPFD, 10),
                       fcntl(listener, F_DUPFD, 10)};
  for (int i = 0; i < 4; ++i) {
    if (moved[i] < 0 || dup2(moved[i], i) != i) _exit(127);
  }
  if (close_range(4, ~0U, 0) != 0) {
    for (int descriptor = 4; descriptor < 1024; ++descriptor) close(descriptor);
  }
  write_decimal(pid_slot, getpid());
  execve(program, argv, environment);
  _exit(127);
}

}  // namespace

std::unique_ptr<PrivateSessionBus> PrivateSessionBus::start() {
  gchar* found = g_find_program_in_path("dbus-daemon");
  if (found == nullptr) return nullptr;
  const std::string program = found;
  g_free(found);
  // A folder of the program's own (mode 0700) in the temporary folder, as the system's session bus
  // puts its socket there.
  gchar* made = g_dir_make_tmp("talvenor-bus-XXXXXX", nullptr);
  if (made == nullptr) return nullptr;
  const std::string folder = made;
  g_free(made);
  const std::string socket_path = folder + "/" + socket_name;
  const std::string configuration = folder + "/" + configuration_name;
  const int listener = write_file(configuration, bus_configuration) ? listen_at(socket_path) : -1;
  int announcement[2] = {-1, -1};
  const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int errors = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (listener < 0 || input < 0 || errors < 0 || pipe2(announcement, O_CLOEXEC) != 0) {
    for (int descriptor : {listener, input, errors, announcement[0], announcement[1]}) {
      if (descriptor >= 0) close(descriptor);
    }
    remove_folder(folder);
    return nullptr;
  }

  // Everything the child needs is made before fork: after it, only calls that are safe there.
  std::string configuration_option = "--config-file=" + configuration;
  std::vector<char*> argv = {const_cast<char*>("dbus-daemon"), configuration_option.data(),
                             const_cast<char*>("--nofork"), const_cast<char*>("--nopidfile"),
                             const_cast<char*>("--print-address=1"), nullptr};
  // The launcher's tokens are the program's own, and activation variables of another service's are
  // not for this daemon.
  gchar** inherited = g_get_environ();
  for (const char* name : {activation_token_variable, startup_id_variable, "LISTEN_PID", "LISTEN_FDS",
                           "LISTEN_FDNAMES", "DBUS_SESSION_BUS_ADDRESS"}) {
    inherited = g_environ_unsetenv(inherited, name);
  }
  std::vector<char*> environment;
  for (gchar** entry = inherited; *entry != nullptr; ++entry) environment.push_back(*entry);
  char listen_fds[] = "LISTEN_FDS=1";
  char listen_pid[sizeof "LISTEN_PID=" + 24] = "LISTEN_PID=";
  environment.push_back(listen_fds);
  environment.push_back(listen_pid);
  environment.push_back(nullptr);
  char* const pid_slot = listen_pid + std::strlen(listen_pid);

  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    become_daemon(program.c_str(), argv.data(), environment.data(), pid_slot, listener, announcement[1], input,
                  errors, parent);
  }
  g_strfreev(inherited);
  // The daemon holds the socket now; with the program's copy closed, the socket is gone as soon as
  // the daemon is, and a waiting client is refused instead of waiting for good.
  for (int descriptor : {listener, input, errors, announcement[1]}) close(descriptor);
  if (pid < 0) {
    close(announcement[0]);
    remove_folder(folder);
    return nullptr;
  }
  gchar* escaped = g_dbus_address_escape_value(socket_path.c_str());
  std::string address = std::string("unix:path=") + escaped;
  g_free(escaped);
  return std::unique_ptr<PrivateSessionBus>(new PrivateSessionBus(pid, announcement[0], folder, std::move(address)));
}

namespace {

// True once `from` has given a whole line within `wait_ms`; closes `from`.
bool read_announcement(int from, int wait_ms) {
  std::string line;
  const gint64 deadline = g_get_monotonic_time() + gint64{wait_ms} * 1000;
  while (line.find('\n') == std::string::npos) {
    const gint64 left_ms = (deadline - g_get_monotonic_time()) / 1000;
    pollfd ready{from, POLLIN, 0};
    if (left_ms <= 0 || poll(&ready, 1, static_cast<int>(left_ms)) <= 0) break;
    char chunk[256];
    const ssize_t got = read(from, chunk, sizeof chunk);
    if (got <= 0) break;
    line.append(chunk, static_cast<std::size_t>(got));
  }
  close(from);
  return line.find('\n') != std::string::npos;
}

}  // namespace

PrivateSessionBus::PrivateSessionBus(GPid pid, int announcement, std::string folder, std::string address)
    : pid_(pid), folder_(std::move(folder)), address_(std::move(address)) {
  watch_ = std::thread([this, pid, announcement] {
    if (read_announcement(announcement, running_wait_ms)) {
      running_ = true;
    } else {
      // Not waited for here: the program reaps it when it stops the bus.
      kill(pid, SIGKILL);
    }
  });
}

bool PrivateSessionBus::wait_until_running() {
  if (watch_.joinable()) watch_.join();
  // Read by now (the daemon reads its configuration as it starts), or never.
  if (!folder_.empty()) g_unlink((folder_ + "/" + configuration_name).c_str());
  if (!running_) stop();
  return running_;
}

void PrivateSessionBus::stop() {
  if (pid_ != 0) {
    kill(pid_, SIGTERM);
    if (watch_.joinable()) watch_.join();
    waitpid(pid_, nullptr, 0);
    g_spawn_close_pid(pid_);
    pid_ = 0;
  }
  if (!folder_.empty()) {
    remove_folder(folder_);
    folder_.clear();
  }
}

PrivateSessionBus::~PrivateSessionBus() { stop(); }

}  // namespace platform::gtk
