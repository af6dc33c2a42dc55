// The operating system's random source on Windows: the system-preferred generator of CNG.
#include <windows.h>
#include <bcrypt.h>

#include "backend.hpp"
#include "platform/fatal.hpp"

namespace platform::detail {

void fill_os_random(std::span<std::uint8_t> bytes) {
  const NTSTATUS status = BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status < 0) fatal("the operating system's random source failed");
}

}  // namespace platform::detail
