// The question put to the player when the page stopped responding: a dialog transient for the game
// window, with the page's origin, that offers to wait or to reload. It lives as long as this object.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace platform::gtk {

class HungPageDialog {
 public:
  enum class Choice { wait, reload };

  // Shows the dialog over `parent` (may be null) for the page at `origin`; `chosen` runs once with
  // the player's answer, and may destroy this object. Closing the dialog, or Escape, means waiting.
  HungPageDialog(GtkWindow* parent, const std::string& origin, std::function<void(Choice)> chosen);
  HungPageDialog(const HungPageDialog&) = delete;
  HungPageDialog& operator=(const HungPageDialog&) = delete;
  ~HungPageDialog();

 private:
  static void on_response(GtkDialog* dialog, gint response, gpointer self);

  GtkWidget* dialog_;
  std::function<void(Choice)> chosen_;
};

}  // namespace platform::gtk
