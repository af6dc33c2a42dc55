// The pauses between the tries of a load that failed: 2 s first, doubled after every failure, never
// more than a minute, so a server that is down for long is asked about once a minute.
#pragma once

#include <algorithm>

namespace platform::detail {

constexpr unsigned first_retry_pause_s = 2;
constexpr unsigned longest_retry_pause_s = 60;

constexpr unsigned next_retry_pause_s(unsigned pause_s) {
  return std::min(std::max(pause_s, 1u) * 2, longest_retry_pause_s);
}

}  // namespace platform::detail
