// The permission question as a GTK dialog, transient for the game's window and modal to it, titled
// as that window (the program's name) so that the player sees whose question it is.
#include "permission_dialog.hpp"

#include <utility>

namespace platform::gtk {
PermissionDialog::PermissionDialog(GtkWindow* parent, const std::string& question,
                                   std::function<void(PromptAnswer)> answered)
    : answered_(std::move(answered)) {
  // A message dialog's text is markup-free unless asked: a site's name cannot format the question.
  dialog_ = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL,
                                   GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", question.c_str());
  if (parent != nullptr) gtk_window_set_title(GTK_WINDOW(dialog_), gtk_window_get_title(parent));
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog_), "%s",
                                           "Your answer is kept for this site.");
  // Mnemonics let the player answer with Alt+A or Alt+B; Block comes first and has the focus, so
  // that a stray Enter refuses.
  GtkWidget* block = gtk_dialog_add_button(GTK_DIALOG(dialog_), "_Block", GTK_RESPONSE_REJECT);
  gtk_dialog_add_button(GTK_DIALOG(dialog_), "_Allow", GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog_), GTK_RESPONSE_REJECT);
  // The owner ends the dialog before the game's window goes; should GTK end it first (at exit),
  // the pointer empties itself.
  g_object_add_weak_pointer(G_OBJECT(dialog_), reinterpret_cast<gpointer*>(&dialog_));
  g_signal_connect(dialog_, "response", G_CALLBACK(&PermissionDialog::on_response), this);
  gtk_widget_show(dialog_);
  gtk_widget_grab_focus(block);
  gtk_window_present(GTK_WINDOW(dialog_));
}

PermissionDialog::~PermissionDialog() { close(); }

void PermissionDialog::close() {
  if (dialog_ == nullptr) return;
  GtkWidget* dialog = dialog_;
  g_object_remove_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&dialog_));
  dialog_ = nullptr;
  g_signal_handlers_disconnect_by_data(dialog, this);
  gtk_widget_destroy(dialog);
}

// Escape and the window manager's close button both come as GTK_RESPONSE_DELETE_EVENT.
void PermissionDialog::on_response(GtkDialog*, gint response, gpointer self) {
  auto* dialog = static_cast<PermissionDialog*>(self);
  PromptAnswer answer = PromptAnswer::dismissed;
  if (response == GTK_RESPONSE_ACCEPT) answer = PromptAnswer::allow;
  if (response == GTK_RESPONSE_REJECT) answer = PromptAnswer::block;
  dialog->close();
  // Last: the callback may destroy this object.
  std::function<void(PromptAnswer)> answered = std::move(dialog->answered_);
  answered(answer);
}

}  // namespace platform::gtk
