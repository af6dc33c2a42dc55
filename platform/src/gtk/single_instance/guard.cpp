// The single-instance guard on Linux: an advisory lock on a file in the user's runtime folder decides
// which instance is first; the first listens on a Unix stream socket beside it, read on the GLib main
// loop, and later launches hand over their working directory and arguments there and end.
#include <errno.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "handover_client.hpp"
#include "launch/launch_message.hpp"
#include "launch_activation.hpp"
#include "platform/single_instance.hpp"

namespace platform::gtk {
namespace {

// The descriptor a plain decimal names, or -1.
int named_descriptor(const std::string& text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return -1;  // no sign, no space
  int fd = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
  return error == std::errc() && end == text.data() + text.size() ? fd : -1;
}

// The text of the launcher's variable, taken out of the environment before main runs, while the
// process still has one thread: no process this one starts (the web engine's among them) sees it. The
// descriptor it names was handed to this program alone: it is closed on exec at once, since the web
// engine's helpers start before the guard looks at it.
const std::optional<std::string> handed_lock_text = [] {
  const char* value = getenv(instance_lock_fd_variable);
  if (value == nullptr) return std::optional<std::string>();
  std::optional<std::string> text(value);
  unsetenv(instance_lock_fd_variable);
  const int fd = named_descriptor(*text);
  if (fd > STDERR_FILENO) {
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
  return text;
}();

// The launcher's tokens as this process was given them, for a hand-over: the backend takes them out
// of the environment before it starts any process, before the guard runs.
const detail::LaunchActivation launch_activation = launch_activation_from_environment();

// The lock a launcher took for this process: accepted only when the variable names, in plain
// decimal, an open descriptor other than `own` of the very file `own` has open, and the exclusive
// lock on it is ours. It is closed on exec (above), so that a process we start cannot hold the lock
// after we are gone. Anything else is left open: a descriptor we did not accept is not ours to close.
FileDescriptor accept_handed_lock(int own) {
  if (!handed_lock_text) return {};
  const int fd = named_descriptor(*handed_lock_text);
  if (fd < 0 || fd == own) return {};
  struct stat handed {};
  struct stat expected {};
  if (fstat(fd, &handed) != 0 || fstat(own, &expected) != 0) return {};
  if (handed.st_dev != expected.st_dev || handed.st_ino != expected.st_ino) return {};
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return {};
  return FileDescriptor(fd);
}

// A peer has this long to send its whole message once connected.
constexpr guint receive_time_limit_ms = 5000;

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
    stop_listening();
    lock_.reset();
  }

  std::string_view name() const override { return "single-instance"; }

  // Once the program ends there is no window left to show: later launches find no socket and wait for
  // the lock, which is let go only after the engine has written what the page stored.
  void on_event(App&, const RunEvent& event) override {
    if (event.kind == RunEvent::Kind::exit) stop_listening();
  }

  Status initialize(App& app) override {
    const std::optional<InstancePaths> paths = instance_paths(app.context().config.identifier);
    // Without a folder of our own there is no safe place for the lock: run as a first instance.
    if (!paths) return {};
    socket_path_ = paths->socket;
    const std::optional<sockaddr_un> address = socket_address(socket_path_);

    FileDescriptor lock = open_instance_lock(paths->lock);
    if (!lock) return {};
    if (FileDescriptor handed = accept_handed_lock(lock.get())) {
      lock = std::move(handed);  // the launcher's lock is already ours
    } else {
      switch (claim_instance(lock.get(), socket_path_, launch_activation)) {
        case LaunchRole::unguarded: return {};  // a lock that cannot be taken: run as a first instance
        case LaunchRole::second: app.end_during_build(0); return {};
        case LaunchRole::first: break;
      }
    }
    lock_ = std::move(lock);
    app_.emplace(app);
    if (address) listen_on(*address);
    return {};
  }

 private:
  void stop_listening() {
    while (!peers_.empty()) drop(peers_.begin());
    if (listen_watch_ != 0) g_source_remove(listen_watch_);
    listen_watch_ = 0;
    if (listener_) {
      listener_.reset();
      unlink(socket_path_.c_str());
    }
  }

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
    {
      const LaunchActivationScope activation(peer.reader.activation());
      callback_(*app_, std::move(launch->arguments), std::move(launch->working_directory));
    }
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
