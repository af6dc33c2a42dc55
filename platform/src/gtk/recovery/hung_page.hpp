// Noticing that the page stopped responding (a script that never returns) and asking the player to
// wait or to reload; a reload key on a hung page reloads at once, in a new web process, data kept.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

#include "hung_page_dialog.hpp"

namespace platform::gtk {

class HungPageWatch {
 public:
  // Follows `view` until the watch is destroyed, which it must be before the view.
  explicit HungPageWatch(WebKitWebView* view);
  HungPageWatch(const HungPageWatch&) = delete;
  HungPageWatch& operator=(const HungPageWatch&) = delete;
  ~HungPageWatch();

 private:
  using Clock = std::chrono::steady_clock;
  struct Heartbeat {
    unsigned id;
    Clock::time_point sent;
  };

  static void on_responsiveness(GObject* view, GParamSpec*, gpointer self);
  static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_key(GtkWidget* view, GdkEventKey* event, gpointer self);
  // For "script-dialog" and "print", whose second argument (the dialog, the print operation) it leaves alone.
  static gboolean on_page_dialog(WebKitWebView* view, gpointer dialog, gpointer self);
  static gboolean on_heartbeat_time(gpointer self);
  static void on_heartbeat_answer(GObject* view, GAsyncResult* result, gpointer ticket);
  static gboolean on_check_time(gpointer self);

  void send_heartbeat();
  void answered(unsigned id);
  std::optional<Clock::time_point> silent_since() const;
  bool hung(Clock::time_point now) const;
  void update();
  void ask();
  void reload();
  void forget();

  WebKitWebView* view_;
  // Lets an answer that arrives after the watch is gone find out that it is gone.
  std::shared_ptr<HungPageWatch*> alive_;
  guint heartbeat_source_ = 0;
  guint check_source_ = 0;
  unsigned next_heartbeat_ = 1;
  std::deque<Heartbeat> unanswered_;                 // oldest first
  std::optional<Clock::time_point> engine_silent_;   // since the engine found the page unresponsive
  // The page waits for the player to answer one of its dialogs, and its silence is no hang, until it
  // answers a heartbeat again (the engine hands over the answers in the order the page gave them).
  bool page_dialog_open_ = false;
  std::optional<Clock::time_point> wait_until_;      // the player chose to wait: not asked before then
  // A reload key that went to the page, and the first heartbeat sent after it: once that one is
  // answered the page has seen the key (and reloaded, or kept it); until then a hang means reload.
  std::optional<unsigned> reload_key_before_;
  std::unique_ptr<HungPageDialog> dialog_;
};

}  // namespace platform::gtk
