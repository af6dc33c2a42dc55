// The display server's current time for a request that answers a user's action (Xlib's headers stay
// out of every other file: they define names such as Status).
#pragma once

#include <gdk/gdk.h>

namespace platform::gtk {

// The X server's time on X11; GDK_CURRENT_TIME elsewhere. A Wayland compositor orders requests by
// the activation token or the input serial they carry, never by a client's clock, so there is no time
// to ask it for: GDK answers GDK_CURRENT_TIME there with a token of its own for the latest input.
guint32 server_time(GdkWindow* window);

}  // namespace platform::gtk
