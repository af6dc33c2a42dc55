/*
 * Chooses by the window's backend at run time, because a GDK with X11 support can also run on
 * another backend.
 */
#include "server_time.hpp"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace platform::gtk {

guint32 server_time(GdkWindow* window) {
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_WINDOW(window)) return gdk_x11_get_server_time(window);
#endif
  (void)window;
  return GDK_CURRENT_TIME;
}

}  // namespace platform::gtk
