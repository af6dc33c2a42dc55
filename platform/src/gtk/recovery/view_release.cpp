#include "view_release.hpp"

#include <utility>

namespace platform::gtk {
namespace {

constexpr const char* frame_owed_key = "platform-frame-owed";
// Long enough for a busy machine to draw one frame; short enough that a hung page does not hold a close.
constexpr guint frame_wait_limit_ms = 3000;
// Two animation frames: the first paints the change below, the second starts only once that frame
// has been presented, when the engine has answered what it was waiting for.
constexpr const char* two_frames =
    "await new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve)));";
// The page cannot replace requestAnimationFrame in a world of its own.
constexpr const char* release_world = "platform-view-release";

gboolean owe_frame(WebKitWebView* view, gpointer) {
  g_object_set_data(G_OBJECT(view), frame_owed_key, GINT_TO_POINTER(1));
  return FALSE;  // the engine's default: the window goes to or leaves full screen
}

bool frame_owed(WebKitWebView* view) { return g_object_get_data(G_OBJECT(view), frame_owed_key) != nullptr; }

// The engine draws a frame only for a change on the page: the view's background colour (what shows
// where the page is transparent) moves by the smallest step, which nobody sees during a close.
void make_view_draw(WebKitWebView* view) {
  GdkRGBA colour{};
  webkit_web_view_get_background_color(view, &colour);
  constexpr double step = 1.0 / 255.0;
  colour.red = colour.red >= 0.5 ? colour.red - step : colour.red + step;
  webkit_web_view_set_background_color(view, &colour);
}

struct PendingRelease {
  std::function<void()> release;
  GCancellable* cancellable = g_cancellable_new();
  guint timer = 0;
};

// The first of the frame and the time limit releases; the script's answer, which always comes
// (cancelled if need be), frees the record.
void complete(PendingRelease& pending) {
  if (!pending.release) return;
  std::function<void()> release = std::move(pending.release);
  pending.release = nullptr;
  if (pending.timer != 0) g_source_remove(pending.timer);
  pending.timer = 0;
  g_cancellable_cancel(pending.cancellable);
  release();
}

void on_frames_drawn(GObject* view, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingRelease*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != nullptr) g_object_unref(value);
  if (error != nullptr) g_error_free(error);
  complete(*pending);
  g_object_unref(pending->cancellable);
  delete pending;
}

gboolean on_wait_over(gpointer data) {
  auto* pending = static_cast<PendingRelease*>(data);
  pending->timer = 0;
  complete(*pending);
  return G_SOURCE_REMOVE;
}

}  // namespace

void follow_full_screen(WebKitWebView* view) {
  g_signal_connect(view, "enter-fullscreen", G_CALLBACK(&owe_frame), nullptr);
  g_signal_connect(view, "leave-fullscreen", G_CALLBACK(&owe_frame), nullptr);
}

void when_view_may_go(WebKitWebView* view, std::function<void()> release) {
  if (!frame_owed(view)) {
    release();
    return;
  }
  g_object_set_data(G_OBJECT(view), frame_owed_key, nullptr);
  auto* pending = new PendingRelease{std::move(release)};
  pending->timer = g_timeout_add(frame_wait_limit_ms, &on_wait_over, pending);
  make_view_draw(view);
  webkit_web_view_call_async_javascript_function(view, two_frames, -1, nullptr, release_world, nullptr,
                                                 pending->cancellable, &on_frames_drawn, pending);
}

}  // namespace platform::gtk
