// The side of the single-instance guard on Linux that needs no display: where the lock and the
// socket live, and how a second launch hands its working directory and arguments over to the first.
// POSIX only, so that it is tested natively without a display.
#pragma once

#include <sys/un.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>

#include "launch/launch_message.hpp"

namespace platform::gtk {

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
  // Gives up ownership: the descriptor stays open.
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// The folder of the lock and the socket: $XDG_RUNTIME_DIR when it is an absolute path, or else a
// folder of this user's own under the temporary folder (<tmp>/<identifier>-<uid>), created 0700, which
// must be a real folder owned by the user; nullopt when there is no such folder.
std::optional<std::string> runtime_folder(const std::string& identifier);

// The lock file and the socket of the instances of `identifier`, in its runtime folder; nullopt when
// there is no runtime folder.
struct InstancePaths {
  std::string lock;
  std::string socket;
};
std::optional<InstancePaths> instance_paths(const std::string& identifier);

// Opens the lock file as every instance does: read-write, created 0600, never through a symbolic
// link, closed on exec. Whoever holds an exclusive flock on it is the first instance.
FileDescriptor open_instance_lock(const std::string& path);

// A launcher that took the lock before starting the program leaves the descriptor open across the
// exec and names it here, in decimal; the program takes it out of its environment at once.
inline constexpr char instance_lock_fd_variable[] = "TALVENOR_INSTANCE_LOCK_FD";

// The socket address of `path`; nullopt when the path is too long for one.
std::optional<sockaddr_un> socket_address(const std::string& path);

// Where a launcher puts the tokens for raising the window of the program it starts: xdg-activation's
// on Wayland, the startup notification id on X11. They are this process's own, never to be inherited.
inline constexpr char activation_token_variable[] = "XDG_ACTIVATION_TOKEN";
inline constexpr char startup_id_variable[] = "DESKTOP_STARTUP_ID";

// The tokens the launcher gave this process, as they stand in the environment now; each one that is not
// an accepted token (launch_message.hpp) is left out.
detail::LaunchActivation launch_activation_from_environment();

// A second launch: up to 40 connection attempts 25 ms apart, then the launch message with this
// process's working directory and arguments and `activation`, and up to 10000 ms for the answer. A failure is one of
// the two warnings of the logging facility; the launch is then dropped. Between the attempts the
// instance lock (`lock`, when it is open) is tried again: an instance that is ending stops listening
// before it lets the lock go, and the launch that gets the lock then is the next instance. True in that
// case, with `lock` held and nothing sent.
bool hand_over(const sockaddr_un& address, int lock = -1, const detail::LaunchActivation& activation = {});

// What a launch is once it has tried `lock` (opened with open_instance_lock): the first instance when
// the lock is its own, taken at once or let go during the search for the running instance; a second
// launch, to end with 0, when the running instance took the launch over or could not be reached (the
// warnings say which); unguarded when the lock cannot be taken for another reason, to run as a first
// instance without it.
enum class LaunchRole { first, second, unguarded };
LaunchRole claim_instance(int lock, const std::string& socket_path, const detail::LaunchActivation& activation);

}  // namespace platform::gtk
