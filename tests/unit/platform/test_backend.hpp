// A backend for the core's tests: records what the core asks of it and runs an in-memory loop.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "backend.hpp"

namespace test_backend {

// What happened, in order, as readable words ("create_event_loop", "create_window main", ...).
std::vector<std::string>& journal();

// Set before building: makes create_window fail with this text.
inline std::string fail_create_window;

// The loop's pending tasks; tests post user actions here (e.g. closing a window).
std::deque<std::function<void()>>& tasks();

// Closes the named window as a user would: the backend reports it destroyed to the core.
void close_window(const std::string& label);

}  // namespace test_backend
