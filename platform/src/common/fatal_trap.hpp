// Lets a worker thread survive a fatal stop raised inside it, so that its caller decides how the
// process ends (used by run_on_dedicated_thread in each backend).
#pragma once

#include <functional>

#include "platform/thread.hpp"

namespace platform::detail {

// Runs `work`; a fatal stop inside it writes its message and returns ThreadOutcome::fatal_stop here
// instead of ending the process.
ThreadOutcome run_trapping_fatal(const std::function<void()>& work);

}  // namespace platform::detail
