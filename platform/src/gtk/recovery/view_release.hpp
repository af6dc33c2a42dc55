// Destroying a web view at a moment the engine no longer calls back into it. A change to or from full
// screen leaves the engine waiting for the view's next presented frame; a still page never draws one,
// and when its web process ends later (as it does at every exit) the engine runs that wait's callback
// against the destroyed view and the program crashes. Such a view is made to draw a frame first.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace platform::gtk {

// Notes the view's full-screen changes; the engine's own handling of them stays as it is.
void follow_full_screen(WebKitWebView* view);

// Runs `release` once `view` may be destroyed: at once, unless a full-screen change left the engine
// waiting for a frame; then after the view has drawn one, or after a bounded wait when it cannot.
// `release` runs on the main loop and must check for itself that what it destroys still exists.
void when_view_may_go(WebKitWebView* view, std::function<void()> release);

}  // namespace platform::gtk
