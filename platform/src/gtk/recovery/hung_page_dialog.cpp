#include "hung_page_dialog.hpp"

#include <string_view>
#include <utility>

#include "recovery/unresponsive_page.hpp"

namespace platform::gtk {
namespace {

namespace texts = detail::unresponsive_page;

constexpr gint reload_response = 1;
constexpr gint wait_response = 2;

// A button label whose first letter is its mnemonic (Alt and that letter).
std::string with_mnemonic(std::string_view label) {
  std::string text = "_";
  text.append(label);
  return text;
}

}  // namespace

HungPageDialog::HungPageDialog(GtkWindow* parent, const std::string& origin, std::function<void(Choice)> chosen)
    : chosen_(std::move(chosen)) {
  const std::string heading(texts::heading);
  // Not modal: GTK would keep the game window from closing while it is open, and closing the window
  // is what a player who gives up on the game does.
  dialog_ = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
                                   GTK_BUTTONS_NONE, "%s", heading.c_str());
  const std::string explanation(texts::explanation);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog_), "%s\n\n%s", origin.c_str(),
                                           explanation.c_str());
  // Titled as the game's window, the program's name, so that the player sees whose question it is.
  if (parent != nullptr) gtk_window_set_title(GTK_WINDOW(dialog_), gtk_window_get_title(parent));
  // Reload on the left, Wait on the right as the default: Enter and Escape both keep the page.
  gtk_dialog_add_button(GTK_DIALOG(dialog_), with_mnemonic(texts::reload_button).c_str(), reload_response);
  gtk_dialog_add_button(GTK_DIALOG(dialog_), with_mnemonic(texts::wait_button).c_str(), wait_response);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog_), wait_response);
  g_object_ref_sink(dialog_);
  g_signal_connect(dialog_, "response", G_CALLBACK(&HungPageDialog::on_response), this);
  gtk_window_present(GTK_WINDOW(dialog_));
  gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog_), wait_response));
}

HungPageDialog::~HungPageDialog() {
  g_signal_handlers_disconnect_by_data(dialog_, this);
  gtk_widget_destroy(dialog_);
  g_object_unref(dialog_);
}

// Every other response (the window's close button, Escape) comes as GTK_RESPONSE_DELETE_EVENT.
void HungPageDialog::on_response(GtkDialog*, gint response, gpointer self) {
  auto* dialog = static_cast<HungPageDialog*>(self);
  const std::function<void(Choice)> chosen = dialog->chosen_;
  chosen(response == reload_response ? Choice::reload : Choice::wait);  // may destroy `dialog`
}

}  // namespace platform::gtk
