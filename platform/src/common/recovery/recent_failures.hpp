// How often something that is brought back after failing may be brought back: at most `limit` times
// within any `window`, so that a failure that comes back at once ends in a clear stop instead of a loop.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace platform::detail {

class RecentFailures {
 public:
  using Clock = std::chrono::steady_clock;

  RecentFailures(std::size_t limit, Clock::duration window) : limit_(limit), window_(window) {}

  // A failure at `now`: true when it may be recovered from (and counts as one more recovery), false
  // when `limit` recoveries were made within the window before it.
  bool recover_at(Clock::time_point now) {
    while (!recoveries_.empty() && now - recoveries_.front() >= window_) recoveries_.pop_front();
    if (recoveries_.size() >= limit_) return false;
    recoveries_.push_back(now);
    return true;
  }

 private:
  std::size_t limit_;
  Clock::duration window_;
  std::deque<Clock::time_point> recoveries_;  // oldest first, all within the window
};

}  // namespace platform::detail
