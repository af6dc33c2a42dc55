// The question put to the player when the page asks for a permission: a dialog over the game's
// window that names the site and what it wants, with "Allow" and "Block".
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace platform::gtk {

enum class PromptAnswer {
  allow,
  block,
  dismissed,  // Escape, or the dialog closed: the request is refused, and nothing is remembered
};

class PermissionDialog {
 public:
  // Shows the question at once; `answered` runs once, when the player answers, after the dialog
  // has closed, and may destroy this object. Destroying it before that answers nothing.
  PermissionDialog(GtkWindow* parent, const std::string& question, std::function<void(PromptAnswer)> answered);
  PermissionDialog(const PermissionDialog&) = delete;
  PermissionDialog& operator=(const PermissionDialog&) = delete;
  ~PermissionDialog();

 private:
  void close();
  static void on_response(GtkDialog* dialog, gint response, gpointer self);

  GtkWidget* dialog_ = nullptr;
  std::function<void(PromptAnswer)> answered_;
};

}  // namespace platform::gtk
