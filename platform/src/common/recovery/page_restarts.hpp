// How often a page whose process ended is started again by itself, the same on every backend: once
// within 30 s; a page that ends again sooner would only keep ending, and a page of the shell says so.
#pragma once

#include <chrono>
#include <cstddef>

#include "recovery/recent_failures.hpp"

namespace platform::detail {

inline constexpr std::size_t page_restarts_allowed = 1;
inline constexpr std::chrono::seconds page_restart_window{30};

inline RecentFailures page_restarts() { return RecentFailures(page_restarts_allowed, page_restart_window); }

}  // namespace platform::detail
