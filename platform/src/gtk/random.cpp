// The operating system's random source on Linux: getrandom(2), retried on interruption.
#include <sys/random.h>

#include <cerrno>
#include <cstddef>

#include "backend.hpp"
#include "platform/fatal.hpp"

namespace platform::detail {

void fill_os_random(std::span<std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + done, bytes.size() - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      fatal("the operating system's random source failed");
    }
    done += static_cast<std::size_t>(got);
  }
}

}  // namespace platform::detail
