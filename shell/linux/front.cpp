// The program users start on Linux (bin/talvenor-desktop). It decides what the single-instance guard
// would decide, without the toolkit: while an instance runs, it hands this launch over to it and ends
// with 0, having loaded nothing but the C and C++ runtimes; otherwise it starts the real program
// (<prefix>/lib/<name>/<name>) in its place, with the argument vector unchanged and, when it took the
// instance lock, that lock left open for it (named in TALVENOR_INSTANCE_LOCK_FD), so that no second
// launch can slip in between.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "app_config.hpp"
#include "single_instance/handover_client.hpp"

namespace {

// The real program, at the same place relative to this one in the build tree and when installed:
// <folder of this executable>/../TALVENOR_PROGRAM_FROM_PREFIX. Empty when /proc/self/exe is unreadable.
std::string real_program() {
  char buffer[4096];
  const ssize_t size = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (size < 0) return {};
  if (static_cast<size_t>(size) >= sizeof buffer) {
    errno = ENAMETOOLONG;
    return {};
  }
  std::string path(buffer, static_cast<size_t>(size));
  for (int level = 0; level < 2; ++level) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
      errno = ENOENT;
      return {};
    }
    path.resize(slash);
  }
  return path + "/" TALVENOR_PROGRAM_FROM_PREFIX;
}

// Takes the instance lock for the real program, or hands this launch over when another instance holds
// it; false when this process is to end (with 0) instead of starting the program.
bool claim_or_hand_over() {
  using namespace platform::gtk;
  const std::optional<InstancePaths> paths = instance_paths(std::string(talvenor::config::identifier));
  if (!paths) return true;  // no runtime folder: the program runs as a first instance, as it would
  FileDescriptor lock = open_instance_lock(paths->lock);
  if (!lock) return true;
  // The launcher's tokens stay in the environment: a first instance's toolkit reads them at start-up.
  switch (claim_instance(lock.get(), paths->socket, launch_activation_from_environment())) {
    case LaunchRole::second: return false;
    case LaunchRole::unguarded: return true;  // the program runs as a first instance, as it would
    case LaunchRole::first: break;
  }
  // Kept open across the exec, and named; without both the program takes the lock anew.
  if (fcntl(lock.get(), F_SETFD, 0) == 0 &&
      setenv(instance_lock_fd_variable, std::to_string(lock.get()).c_str(), 1) == 0) {
    lock.release();
  }
  return true;
}

}  // namespace

int main(int, char** argv) {
  if (!claim_or_hand_over()) return 0;
  const char* self = argv[0] != nullptr ? argv[0] : TALVENOR_PROGRAM_NAME;
  const std::string program = real_program();
  if (program.empty()) {
    fprintf(stderr, "%s: cannot find the program to start from /proc/self/exe: %s\n", self, strerror(errno));
    return 127;
  }
  execv(program.c_str(), argv);
  fprintf(stderr, "%s: cannot start %s: %s\n", self, program.c_str(), strerror(errno));
  return 127;
}
