// The activation a second launch handed over, kept while the re-activation callback runs: the window
// that is brought to the front takes the launcher's token from here, and whatever happens, the
// launch's startup sequence is completed once the callback has returned.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "launch/launch_message.hpp"

namespace platform::gtk {

// While one lives, the launch being handled is `activation`; its end completes the startup sequence of
// a token no window took (a minimised window stays so, no window exists yet or any more).
class LaunchActivationScope {
 public:
  explicit LaunchActivationScope(const detail::LaunchActivation& activation);
  LaunchActivationScope(const LaunchActivationScope&) = delete;
  LaunchActivationScope& operator=(const LaunchActivationScope&) = delete;
  ~LaunchActivationScope();
};

// Presents `window` as the answer to the launch being handled: with its token for this display
// (Wayland: the xdg-activation token, else the startup id; X11: the startup id) set as the window's
// startup id, and on X11 the time the id carries (its "_TIME<n>" part) or else `fallback_time`. Outside
// a launch, or for a launch without a token, a plain present at `fallback_time`.
void present_for_launch(GtkWindow* window, guint32 fallback_time);

// Before the program starts any process (the engine's helpers, the session bus): the tokens this
// process's own launcher gave it (XDG_ACTIVATION_TOKEN, DESKTOP_STARTUP_ID) are kept here and leave
// the environment, so that no process we start presents them as its own.
void take_own_launch_tokens();

// Right after the toolkit opened the display: the kept token becomes the one the first window is
// raised with (Wayland: the xdg-activation token, else the startup id; X11: the startup id, whose
// "_TIME" part GDK takes as the launch's time), as GDK would have read it from the environment.
void adopt_own_launch_tokens();

// The X11 time in a startup id ("..._TIME<decimal>"), or nullopt when it carries none.
std::optional<guint32> startup_id_time(const std::string& startup_id);

}  // namespace platform::gtk
