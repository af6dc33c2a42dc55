#include "shortcut_keys.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <array>

namespace platform::gtk {
namespace {

enum class Action { reload, reload_without_cache, back, forward, print };

struct ShortcutKey {
  guint key;  // lower case
  GdkModifierType modifiers;
  Action action;
};

constexpr auto none = static_cast<GdkModifierType>(0);
constexpr auto control = GDK_CONTROL_MASK;
constexpr auto shift = GDK_SHIFT_MASK;
constexpr auto alt = GDK_MOD1_MASK;
constexpr auto control_shift = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK);

// Alt+Left and Alt+Right are not here: the engine takes every arrow key for scrolling and never hands
// it back, so those two are answered inside the page (see `history_keys` below).
constexpr std::array<ShortcutKey, 8> shortcut_keys{{
    {GDK_KEY_F5, none, Action::reload},
    {GDK_KEY_r, control, Action::reload},
    {GDK_KEY_F5, control, Action::reload_without_cache},
    {GDK_KEY_F5, shift, Action::reload_without_cache},
    {GDK_KEY_r, control_shift, Action::reload_without_cache},
    {GDK_KEY_Back, none, Action::back},
    {GDK_KEY_Forward, none, Action::forward},
    {GDK_KEY_p, control, Action::print},
}};

// Alt+Left and Alt+Right, once the page has seen them: they go back or forward unless a listener of the
// page called preventDefault. The script runs in a world of its own, where the page can neither see
// nor replace it, and looks only after the event's dispatch, when every listener of the page has run.
constexpr const char* history_keys = R"js(addEventListener("keydown", event => {
  if (!event.altKey || event.ctrlKey || event.shiftKey || event.metaKey) return;
  const step = event.key === "ArrowLeft" ? -1 : event.key === "ArrowRight" ? 1 : 0;
  if (step !== 0) setTimeout(() => { if (!event.defaultPrevented) history.go(step); });
});)js";
constexpr const char* history_keys_world = "platform-shortcut-keys";

void on_print_done(WebKitPrintOperation* operation, gpointer) { g_object_unref(operation); }

void print(WebKitWebView* view) {
  WebKitPrintOperation* operation = webkit_print_operation_new(view);
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWindow* parent = gtk_widget_is_toplevel(toplevel) != FALSE ? GTK_WINDOW(toplevel) : nullptr;
  // The engine's print dialog; printing goes on after it closed, until the operation has finished.
  if (webkit_print_operation_run_dialog(operation, parent) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
    g_object_unref(operation);
    return;
  }
  g_signal_connect(operation, "finished", G_CALLBACK(&on_print_done), nullptr);
}

void run(Action action, WebKitWebView* view) {
  switch (action) {
    case Action::reload: webkit_web_view_reload(view); break;
    case Action::reload_without_cache: webkit_web_view_reload_bypass_cache(view); break;
    case Action::back: webkit_web_view_go_back(view); break;
    case Action::forward: webkit_web_view_go_forward(view); break;
    case Action::print: print(view); break;
  }
}

const ShortcutKey* shortcut_of(const GdkEventKey& event) {
  const guint key = gdk_keyval_to_lower(event.keyval);
  const auto modifiers = static_cast<GdkModifierType>(event.state & (control | shift | alt));
  for (const ShortcutKey& shortcut : shortcut_keys) {
    if (gdk_keyval_to_lower(shortcut.key) == key && shortcut.modifiers == modifiers) return &shortcut;
  }
  return nullptr;
}

// Connected after the web view's own handler, which sends every key to the page and stops there. The
// engine hands a key that the page did not take (no preventDefault) to GTK once more, and then the web
// view's handler lets it pass to this one.
gboolean on_key_left_by_page(GtkWidget* widget, GdkEventKey* event, gpointer) {
  const ShortcutKey* shortcut = shortcut_of(*event);
  if (shortcut == nullptr) return FALSE;
  run(shortcut->action, WEBKIT_WEB_VIEW(widget));
  return TRUE;
}

}  // namespace

void attach_shortcut_keys(WebKitWebView* view) {
  WebKitUserScript* script = webkit_user_script_new_for_world(
      history_keys, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      history_keys_world, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
  webkit_user_script_unref(script);
  g_signal_connect_after(view, "key-press-event", G_CALLBACK(&on_key_left_by_page), nullptr);
}

bool is_reload_key(const GdkEventKey& event) {
  const ShortcutKey* shortcut = shortcut_of(event);
  return shortcut != nullptr && (shortcut->action == Action::reload || shortcut->action == Action::reload_without_cache);
}

}  // namespace platform::gtk
