// A window's page let go as a browser tab's close lets it go: the page is told it is hidden
// (visibilitychange), then leaves for an empty document (beforeunload without a prompt, pagehide, unload),
// so that what a game saves in those handlers is written; within a time limit, however the page behaves.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace platform::gtk {

// Lets every document of `content` tell whether the page has heard of its hiding; before any page.
void prepare_page_leave(WebKitUserContentManager* content);

// Takes `window` over, whose only child is `view`: hides it, lets the page leave, and destroys the
// window once it has left or the limit of close/page_leave.hpp has passed (a page still there then has
// its web process ended). Nothing else may destroy `window` meanwhile.
void leave_page_and_destroy(GtkWidget* window, WebKitWebView* view);

// Runs the default main context until every page given to leave_page_and_destroy() has left (each is
// bounded by the limit above).
void wait_for_pages_to_leave();

}  // namespace platform::gtk
