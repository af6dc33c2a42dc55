// The engine tells the page of its hiding by itself, once the view is unmapped, but asynchronously: the
// web process queues the visibilitychange as a task of the page's. A listener of ours, put before any
// of the page's, says when that task has run; the navigation to the empty document starts only then, so
// the page's handlers run in a browser tab's order: visibilitychange, beforeunload, pagehide, unload.
#include "page_leave.hpp"

#include <cstring>

#include "close/page_leave.hpp"
#include "recovery/view_release.hpp"

namespace platform::gtk {
namespace {

// A world of ours: the page neither sees the listener nor replaces what it calls.
constexpr const char* leave_world = "platform-page-leave";

// At document start, in the top-level document: the listener runs first, in the capture phase at the
// window, so that no listener of the page's can keep the event from it.
constexpr const char* hidden_listener = R"((() => {
  let told = document.visibilityState;
  const waiting = [];
  window.addEventListener("visibilitychange", () => {
    told = document.visibilityState;
    if (told === "hidden") for (const resolve of waiting.splice(0)) resolve();
  }, true);
  globalThis.pageToldHidden = () =>
    told === "hidden" ? Promise.resolve() : new Promise(resolve => waiting.push(resolve));
})();)";

// A document made without the listener (none has loaded yet) has nobody to tell.
constexpr const char* await_told_hidden = "if (typeof pageToldHidden === 'function') await pageToldHidden();";

using detail::empty_document;
using detail::page_leave_limit;

struct Leave {
  GtkWidget* window = nullptr;  // a reference of ours, given back when the window is destroyed
  WebKitWebView* view = nullptr;
  GCancellable* cancellable = g_cancellable_new();
  guint limit_timer = 0;
  bool navigating = false;
  bool committed = false;  // the empty document replaced the page: its unload handlers have run
  bool left = false;       // the page has left, or the limit passed
  // Callbacks still to come, which the record must outlive.
  bool settling = false;
  bool script_pending = false;
};

std::size_t leaves_pending = 0;

void release_if_done(Leave* leave) {
  if (!leave->left || leave->window != nullptr || leave->settling || leave->script_pending) return;
  g_object_unref(leave->cancellable);
  delete leave;
}

void destroy_window(Leave* leave) {
  gtk_widget_destroy(leave->window);
  g_object_unref(leave->window);
  leave->window = nullptr;
  --leaves_pending;
  release_if_done(leave);
}

gboolean release_view(gpointer data) {
  auto* leave = static_cast<Leave*>(data);
  when_view_may_go(leave->view, [leave] { destroy_window(leave); });
  return G_SOURCE_REMOVE;
}

// Called from the view's own signals too (a load's end, its web process's end): the view goes only
// once the engine has finished emitting them.
void finish(Leave& leave) {
  if (leave.left) return;
  leave.left = true;
  if (leave.limit_timer != 0) g_source_remove(leave.limit_timer);
  leave.limit_timer = 0;
  g_cancellable_cancel(leave.cancellable);
  g_signal_handlers_disconnect_by_data(leave.view, &leave);
  g_idle_add(&release_view, &leave);
}

void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  finish(*static_cast<Leave*>(data));
}

gboolean on_limit(gpointer data) {
  auto* leave = static_cast<Leave*>(data);
  leave->limit_timer = 0;
  // A handler that loops or waits forever holds the web process: it goes, with what the page had
  // stored already, which its network process keeps. The engine reports that end within the call.
  g_signal_handlers_disconnect_by_func(leave->view, reinterpret_cast<gpointer>(&on_terminated), leave);
  webkit_web_view_terminate_web_process(leave->view);
  finish(*leave);
  return G_SOURCE_REMOVE;
}

// The runtime's close never prompts: a page that asks to stay is left all the same, and no other
// dialog of the page's is shown while it leaves.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
  }
  return TRUE;
}

bool shows_empty_document(WebKitWebView* view) {
  const gchar* uri = webkit_web_view_get_uri(view);
  return uri != nullptr && std::strcmp(uri, empty_document) == 0;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* leave = static_cast<Leave*>(data);
  if (!leave->navigating) return;
  if (event == WEBKIT_LOAD_COMMITTED && shows_empty_document(view)) leave->committed = true;
  if (event == WEBKIT_LOAD_FINISHED && leave->committed) finish(*leave);
}

// Only the empty document's own failure ends the leave; the page's load it cancelled does not.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer data) {
  auto* leave = static_cast<Leave*>(data);
  if (leave->navigating && uri != nullptr && std::strcmp(uri, empty_document) == 0) finish(*leave);
  return TRUE;  // nothing of ours is shown for a page that is leaving
}

void navigate_away(Leave& leave) {
  // A page kept in the back-forward cache would see pagehide (persisted) but never unload, and would
  // stay alive in its web process: a closed tab's page is discarded.
  webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(leave.view), FALSE);
  leave.navigating = true;
  webkit_web_view_load_uri(leave.view, empty_document);
}

void on_told_hidden(GObject* view, GAsyncResult* result, gpointer data) {
  auto* leave = static_cast<Leave*>(data);
  leave->script_pending = false;
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != nullptr) g_object_unref(value);
  if (error != nullptr) g_error_free(error);
  if (!leave->left) navigate_away(*leave);
  release_if_done(leave);
}

void hide_and_tell(Leave* leave) {
  leave->settling = false;
  if (leave->left) {
    release_if_done(leave);
    return;
  }
  gtk_widget_hide(leave->window);
  leave->script_pending = true;
  webkit_web_view_call_async_javascript_function(leave->view, await_told_hidden, -1, nullptr, leave_world, nullptr,
                                                 leave->cancellable, &on_told_hidden, leave);
}

}  // namespace

void prepare_page_leave(WebKitUserContentManager* content) {
  WebKitUserScript* script = webkit_user_script_new_for_world(
      hidden_listener, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, leave_world,
      nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

void leave_page_and_destroy(GtkWidget* window, WebKitWebView* view) {
  auto* leave = new Leave{};
  leave->window = GTK_WIDGET(g_object_ref(window));
  leave->view = view;
  ++leaves_pending;
  leave->limit_timer = g_timeout_add(static_cast<guint>(page_leave_limit.count()), &on_limit, leave);
  g_signal_connect(view, "script-dialog", G_CALLBACK(&on_script_dialog), leave);
  g_signal_connect(view, "load-changed", G_CALLBACK(&on_load_changed), leave);
  g_signal_connect(view, "load-failed", G_CALLBACK(&on_load_failed), leave);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(&on_terminated), leave);
  // A frame the engine still waits for is drawn while the window is shown (see view_release.hpp).
  leave->settling = true;
  when_view_may_go(view, [leave] { hide_and_tell(leave); });
}

void wait_for_pages_to_leave() {
  while (leaves_pending > 0) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace platform::gtk
