/* A launch of the same kind as the shell's second instance up to its hand-over: the shell's libraries
   loaded, GTK initialised on the display, then the end. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

int main(void) {
  /* Referenced so that the web engine's library is loaded, as it is for the shell. */
  GType (*volatile get_type)(void) = webkit_web_view_get_type;
  (void)get_type;
  return gtk_init_check(NULL, NULL) ? 0 : 1;
}
