// The Talvenor start-up routine: describes the application, builds its context and hands both to the
// platform, whose event loop then runs until the main window is closed.
#pragma once

namespace talvenor {

// Never returns: the process ends inside the event loop or by a fatal stop.
[[noreturn]] void run();

}  // namespace talvenor
