// The single-instance guard on Linux: an advisory lock on a file in the user's runtime folder decides
// which instance is first; the first listens on a Unix stream socket beside it, read on the GLib main
// loop, and later launches hand over their working directory and arguments there and end.
#include <errno.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "launch_message.hpp"
#include "platform/env.hpp"
#include "platform/log.hpp"
#include "platform/single_instance.hpp"

namespace platform::gtk {
namespace {

// A peer has this long to send its whole message once connected.
constexpr guint receive_time_limit_ms = 5000;

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ~FileDescriptor() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// The folder of the lock and the socket: $XDG_RUNTIME_DIR, or else a folder of this user's own under
// the temporary folder, which must be a real folder owned by the user and closed to everyone else.
std::optional<std::string> runtime_folder(const std::string& identifier) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime);

  const std::string folder = std::string(g_get_tmp_dir()) + "/" + identifier + "-" + std::to_string(getuid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) return std::nullopt;
  if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) return std::nullopt;
  return folder;
}

std::optional<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

std::string current_directory() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
  return utf8_lossy(buffer.data());
}

// The argument vector as the kernel holds it for this process.
std::vector<std::string> argument_vector() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\0', start);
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
  const long long deadline = now_ms() + timeout_ms;
  auto wait_for = [&](short events) {
    for (;;) {
      const long long left = deadline - now_ms();
      if (left <= 0) {
        errno = ETIMEDOUT;
        return false;
      }
      pollfd entry{fd, events, 0};
      const int ready = poll(&entry, 1, static_cast<int>(left));
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) return false;
    }
  };
  std::size_t sent = 0;
  while (sent < frame.size()) {
    if (!wait_for(POLLOUT)) return false;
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

// A second instance: find the first one's socket, send it this launch and wait for its answer.
void hand_over(const sockaddr_un& address) {
  FileDescriptor connection;
  for (int attempt = 0; attempt < detail::handover_search_attempts; ++attempt) {
    FileDescriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd && connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      connection = std::move(fd);
      break;
    }
    g_usleep(detail::handover_search_pause_ms * 1000);
  }
  if (!connection) {
    log::warning(detail::handover_window_not_found_warning());
    return;
  }
  const std::vector<std::string> arguments = argument_vector();
  const std::string frame = detail::encode_launch_frame(detail::encode_launch_payload(current_directory(), arguments));
  if (!send_and_wait(connection.get(), frame, detail::handover_send_timeout_ms)) {
    log::warning(detail::handover_send_failed_warning(detail::handover_send_timeout_ms, static_cast<unsigned long>(errno)));
  }
}

class SingleInstanceGuard;

// One accepted peer, read on the loop until its message is whole, refused, or out of time.
struct Peer {
  SingleInstanceGuard* guard = nullptr;
  FileDescriptor fd;
  detail::LaunchFrameReader reader;
  guint watch = 0;
  guint deadline = 0;
};

class SingleInstanceGuard final : public Plugin {
 public:
  explicit SingleInstanceGuard(ReactivationCallback callback) : callback_(std::move(callback)) {}
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

  // The socket goes before the lock, so that the next holder of the lock finds nothing of ours.
  ~SingleInstanceGuard() override {
    while (!peers_.empty()) drop(peers_.begin());
    if (listen_watch_ != 0) g_source_remove(listen_watch_);
    if (listener_) {
      listener_.reset();
      unlink(socket_path_.c_str());
    }
    lock_.reset();
  }

  std::string_view name() const override { return "single-instance"; }

  Status initialize(App& app) override {
    const detail::SingleInstanceNames names = detail::single_instance_names(app.context().config.identifier);
    const std::optional<std::string> folder = runtime_folder(app.context().config.identifier);
    // Without a folder of our own there is no safe place for the lock: run as a first instance.
    if (!folder) return {};
    const std::string lock_path = *folder + "/" + names.lock;
    socket_path_ = *folder + "/" + names.window_class;
    const std::optional<sockaddr_un> address = socket_address(socket_path_);

    FileDescriptor lock(open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock) return {};
    if (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) return {};  // a lock that cannot be taken for another reason: first instance
      if (address) hand_over(*address);
      else log::warning(detail::handover_window_not_found_warning());
      app.end_during_build(0);
      return {};
    }
    lock_ = std::move(lock);
    app_.emplace(app);
    if (address) listen_on(*address);
    return {};
  }

 private:
  void listen_on(const sockaddr_un& address) {
    // The lock is ours: a socket file left there belongs to an instance that is gone.
    unlink(socket_path_.c_str());
    FileDescriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return;
    if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return;
    chmod(socket_path_.c_str(), 0600);
    if (listen(fd.get(), 16) != 0) {
      unlink(socket_path_.c_str());
      return;
    }
    listener_ = std::move(fd);
    listen_watch_ = g_unix_fd_add(listener_.get(), G_IO_IN, &SingleInstanceGuard::on_listener, this);
  }

  static gboolean on_listener(gint fd, GIOCondition, gpointer self) {
    auto& guard = *static_cast<SingleInstanceGuard*>(self);
    for (;;) {
      FileDescriptor peer(accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!peer) break;
      ucred credentials{};
      socklen_t size = sizeof credentials;
      if (getsockopt(peer.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || credentials.uid != getuid()) {
        continue;  // only this user's own launches
      }
      guard.adopt(std::move(peer));
    }
    return G_SOURCE_CONTINUE;
  }

  void adopt(FileDescriptor fd) {
    peers_.emplace_front();
    Peer& peer = peers_.front();
    peer.guard = this;
    peer.fd = std::move(fd);
    peer.watch = g_unix_fd_add(peer.fd.get(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                               &SingleInstanceGuard::on_peer, &peer);
    peer.deadline = g_timeout_add(receive_time_limit_ms, &SingleInstanceGuard::on_deadline, &peer);
  }

  std::list<Peer>::iterator find(Peer* peer) {
    for (auto it = peers_.begin(); it != peers_.end(); ++it) {
      if (&*it == peer) return it;
    }
    return peers_.end();
  }

  void drop(std::list<Peer>::iterator peer) {
    if (peer->watch != 0) g_source_remove(peer->watch);
    if (peer->deadline != 0) g_source_remove(peer->deadline);
    peers_.erase(peer);
  }

  static gboolean on_deadline(gpointer data) {
    auto* peer = static_cast<Peer*>(data);
    peer->deadline = 0;  // this source ends with the return below
    SingleInstanceGuard& guard = *peer->guard;
    guard.drop(guard.find(peer));
    return G_SOURCE_REMOVE;
  }

  static gboolean on_peer(gint fd, GIOCondition, gpointer data) {
    auto* peer = static_cast<Peer*>(data);
    SingleInstanceGuard& guard = *peer->guard;
    char buffer[16384];
    for (;;) {
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return G_SOURCE_CONTINUE;
      if (n <= 0) break;  // closed before the message was whole, or an error
      const auto state = peer->reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      if (state == detail::LaunchFrameReader::State::refused) break;
      if (state == detail::LaunchFrameReader::State::complete) {
        guard.deliver(*peer);
        break;
      }
    }
    peer->watch = 0;  // this source ends with the return below
    guard.drop(guard.find(peer));
    return G_SOURCE_REMOVE;
  }

  // Runs the callback, then tells the launching process that its launch was handled.
  void deliver(Peer& peer) {
    std::optional<detail::Launch> launch = peer.reader.launch();
    if (!launch || !app_) return;
    callback_(*app_, std::move(launch->arguments), std::move(launch->working_directory));
    const unsigned char answer = detail::launch_frame_answer;
    (void)send(peer.fd.get(), &answer, 1, MSG_NOSIGNAL);
  }

  ReactivationCallback callback_;
  std::optional<App> app_;
  FileDescriptor lock_;
  std::string socket_path_;
  FileDescriptor listener_;
  guint listen_watch_ = 0;
  std::list<Peer> peers_;
};

}  // namespace
}  // namespace platform::gtk

namespace platform {

std::unique_ptr<Plugin> single_instance_guard(ReactivationCallback callback) {
  return std::make_unique<gtk::SingleInstanceGuard>(std::move(callback));
}

}  // namespace platform
