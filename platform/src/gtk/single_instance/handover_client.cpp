/*
 * Decides by an exclusive flock on a per-user file whether a launch is the first instance, and
 * otherwise passes its working directory and arguments over a Unix socket to the running one. A
 * caller gets the paths, opens the lock file and calls claim_instance, which goes on to hand_over
 * only when the lock is held elsewhere. hand_over connects, sends one encoded frame and waits for
 * a one-byte answer. The lock descriptor stays the caller's throughout, and closing it gives up
 * the claim.
 */
#include "handover_client.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "launch/launch_message.hpp"
#include "platform/env.hpp"
#include "platform/log.hpp"

namespace platform::gtk {

namespace {

// $TMPDIR when it names a folder, else /tmp (as GLib's g_get_tmp_dir() decides).
std::string temporary_folder() {
  const char* variable = std::getenv("TMPDIR");
  if (variable != nullptr && variable[0] != '\0') {
    std::string folder(variable);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  }
  return "/tmp";
}

}  // namespace

std::optional<std::string> runtime_folder(const std::string& identifier) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime);

  const std::string folder = temporary_folder() + "/" + identifier + "-" + std::to_string(getuid());
  // An existing entry is accepted here because a previous launch usually made it; the checks below
  // decide whether it can be used.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  struct stat info {};
  // lstat does not follow a symbolic link, so a link placed under this name fails the directory
  // test even when it points to a folder of this user.
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) return std::nullopt;
  // A folder that already existed may have wider permissions: 0755 & 077 leaves 055, so it is
  // narrowed to 0700 or given up.
  if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) return std::nullopt;
  return folder;
}

std::optional<InstancePaths> instance_paths(const std::string& identifier) {
  const std::optional<std::string> folder = runtime_folder(identifier);
  if (!folder) return std::nullopt;
  const detail::SingleInstanceNames names = detail::single_instance_names(identifier);
  return InstancePaths{*folder + "/" + names.lock, *folder + "/" + names.window_class};
}

FileDescriptor open_instance_lock(const std::string& path) {
  return FileDescriptor(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
}

std::optional<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating zero must fit too: with Linux's 108-byte sun_path the longest accepted path
  // has 107 bytes.
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

namespace {

std::string current_directory() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    // Only a buffer that is too small is worth another try. The size doubles from 4096 up to 2
    // MiB, the last one tried; after that, or on another error, the directory is empty.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
  return utf8_lossy(buffer.data());
}

// The argument vector as the kernel holds it for this process. Read with plain system calls: the
// launcher that shares this code links no stream library.
std::vector<std::string> argument_vector() {
  std::string bytes;
  FileDescriptor file(open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC));
  if (file) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(file.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
  }
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\0', start);
    // Empty arguments are kept: "a\0\0b\0" gives "a", "" and "b". Without a final zero, end is
    // npos and substr cuts the length to what is left.
    arguments.push_back(utf8_lossy(std::string_view(bytes).substr(start, end - start)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return arguments;
}

long long now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Sends the frame and waits for the answer within the time limit; errno describes a failure.
bool send_and_wait(int fd, const std::string& frame, int timeout_ms) {
  // One deadline covers both the sending and the answer, so a slow send leaves less time for the
  // reply.
  const long long deadline = now_ms() + timeout_ms;
  auto wait_for = [&](short events) {
    for (;;) {
      const long long left = deadline - now_ms();
      if (left <= 0) {
        errno = ETIMEDOUT;
        return false;
      }
      pollfd entry{fd, events, 0};
      // The remaining time is worked out anew on each round, so interrupting signals cannot extend
      // the wait. An error or hang-up also counts as ready, and the send or recv that follows
      // reports it.
      const int ready = poll(&entry, 1, static_cast<int>(left));
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) return false;
    }
  };
  std::size_t sent = 0;
  while (sent < frame.size()) {
    if (!wait_for(POLLOUT)) return false;
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that would end
    // this process. A partial send moves the offset and the loop sends the rest.
    const ssize_t n = send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  for (;;) {
    if (!wait_for(POLLIN)) return false;
    unsigned char answer = 0;
    const ssize_t n = recv(fd, &answer, 1, 0);
    if (n == 1) return answer == detail::launch_frame_answer || (errno = EPROTO, false);
    if (n == 0) {
      errno = ECONNRESET;  // closed without answering: the message was refused
      return false;
    }
    if (errno != EAGAIN && errno != EINTR) return false;
  }
}

}  // namespace

detail::LaunchActivation launch_activation_from_environment() {
  const auto token = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? detail::accepted_activation_token(value) : std::string();
  };
  return {token(activation_token_variable), token(startup_id_variable)};
}

bool hand_over(const sockaddr_un& address, int lock, const detail::LaunchActivation& activation) {
  FileDescriptor connection;
  for (int attempt = 0; attempt < detail::handover_search_attempts; ++attempt) {
    // Each attempt gets a fresh socket. It is non-blocking so that the poll deadline in
    // send_and_wait, not the socket call, limits the wait.
    FileDescriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd && connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      connection = std::move(fd);
      break;
    }
    if (lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(detail::handover_search_pause_ms));
  }
  if (!connection) {
    log::warning(detail::handover_window_not_found_warning());
    return false;
  }
  const std::vector<std::string> arguments = argument_vector();
  const std::string frame =
      detail::encode_launch_frame(activation, detail::encode_launch_payload(current_directory(), arguments));
  if (!send_and_wait(connection.get(), frame, detail::handover_send_timeout_ms)) {
    log::warning(detail::handover_send_failed_warning(detail::handover_send_timeout_ms, static_cast<unsigned long>(errno)));
  }
  // False even after a successful delivery: the result tells only whether this launch now holds
  // the lock.
  return false;
}

LaunchRole claim_instance(int lock, const std::string& socket_path, const detail::LaunchActivation& activation) {
  if (flock(lock, LOCK_EX | LOCK_NB) == 0) return LaunchRole::first;
  // EWOULDBLOCK means another open of the file holds the lock. Anything else, such as EBADF for a
  // descriptor of -1 after a failed open, says nothing about a running instance.
  if (errno != EWOULDBLOCK) return LaunchRole::unguarded;
  const std::optional<sockaddr_un> address = socket_address(socket_path);
  if (!address) {
    log::warning(detail::handover_window_not_found_warning());
    return LaunchRole::second;
  }
  // The running instance may be ending: then the lock comes free during the search, and this launch
  // is the next instance.
  return hand_over(*address, lock, activation) ? LaunchRole::first : LaunchRole::second;
}

}  // namespace platform::gtk
