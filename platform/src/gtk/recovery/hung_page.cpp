#include "hung_page.hpp"

#include <algorithm>

#include "recovery/unresponsive_page.hpp"
#include "web_view/shortcut_keys.hpp"

namespace platform::gtk {
namespace {

namespace question = detail::unresponsive_page;

// The engine looks at the page only when an input goes unanswered, so a hang with no input (the
// player watching, or only using the mouse, whose events queue up behind the first unanswered move)
// would go unnoticed. The page's thread runs this script of ours, in a world of its own, every few
// seconds; while it does not, the page is silent.
constexpr std::chrono::seconds heartbeat_interval{2};
constexpr const char* heartbeat_script = "0";
constexpr const char* heartbeat_world = "platform-hung-page";

// A reload key on a page silent this long reloads at once: the engine itself gives up on an input
// after three seconds.
constexpr std::chrono::seconds silent_enough_for_reload_key{3};

struct HeartbeatTicket {
  std::weak_ptr<HungPageWatch*> watch;
  unsigned id;
};

guint milliseconds_until(std::chrono::steady_clock::time_point when) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - std::chrono::steady_clock::now());
  return static_cast<guint>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace

HungPageWatch::HungPageWatch(WebKitWebView* view)
    : view_(view), alive_(std::make_shared<HungPageWatch*>(this)) {
  g_signal_connect(view, "notify::is-web-process-responsive", G_CALLBACK(&HungPageWatch::on_responsiveness), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(&HungPageWatch::on_terminated), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(&HungPageWatch::on_load_changed), this);
  // Before the web view's own handler, which hands every key to the page: a hung page never gives it back.
  g_signal_connect(view, "key-press-event", G_CALLBACK(&HungPageWatch::on_key), this);
  g_signal_connect(view, "script-dialog", G_CALLBACK(&HungPageWatch::on_page_dialog), this);
  g_signal_connect(view, "print", G_CALLBACK(&HungPageWatch::on_page_dialog), this);
  heartbeat_source_ = g_timeout_add_seconds(static_cast<guint>(heartbeat_interval.count()),
                                            &HungPageWatch::on_heartbeat_time, this);
}

HungPageWatch::~HungPageWatch() {
  dialog_.reset();
  if (check_source_ != 0) g_source_remove(check_source_);
  g_source_remove(heartbeat_source_);
  g_signal_handlers_disconnect_by_data(view_, this);
}

void HungPageWatch::on_responsiveness(GObject*, GParamSpec*, gpointer self) {
  auto* watch = static_cast<HungPageWatch*>(self);
  if (webkit_web_view_get_is_web_process_responsive(watch->view_) != FALSE) {
    watch->engine_silent_.reset();
  } else if (!watch->engine_silent_) {
    watch->engine_silent_ = Clock::now();
  }
  watch->update();
}

// Whatever ended the web process, nothing of its silence is left; a new one starts answered.
void HungPageWatch::on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
  static_cast<HungPageWatch*>(self)->forget();
}

// A load that starts is the reload a key asked for, or a navigation that replaces what it would reload.
void HungPageWatch::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_STARTED) return;
  auto* watch = static_cast<HungPageWatch*>(self);
  watch->reload_key_before_.reset();
  watch->update();
}

gboolean HungPageWatch::on_key(GtkWidget*, GdkEventKey* event, gpointer self) {
  if (!is_reload_key(*event)) return FALSE;
  auto* watch = static_cast<HungPageWatch*>(self);
  if (watch->hung(Clock::now())) {
    watch->reload();
    return TRUE;
  }
  // The page sees the key first, as always; if it turns out hung before it has, the key reloads.
  watch->reload_key_before_ = watch->next_heartbeat_;
  watch->send_heartbeat();
  watch->update();
  return FALSE;
}

// alert(), confirm(), prompt(), the question before leaving and print() hold the page's thread until the
// player answers, which is no hang. The next answer to a heartbeat tells that the page goes on.
gboolean HungPageWatch::on_page_dialog(WebKitWebView*, gpointer, gpointer self) {
  auto* watch = static_cast<HungPageWatch*>(self);
  watch->page_dialog_open_ = true;
  watch->update();
  return FALSE;  // the engine's own dialog
}

gboolean HungPageWatch::on_heartbeat_time(gpointer self) {
  auto* watch = static_cast<HungPageWatch*>(self);
  if (watch->unanswered_.empty()) {
    watch->send_heartbeat();
    watch->update();
  }
  return G_SOURCE_CONTINUE;
}

// An answer that is an error came from the web process as well (or from its end, which was handled
// before): either way the page's thread is not stuck in a script.
void HungPageWatch::on_heartbeat_answer(GObject* view, GAsyncResult* result, gpointer ticket) {
  std::unique_ptr<HeartbeatTicket> held(static_cast<HeartbeatTicket*>(ticket));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != nullptr) g_object_unref(value);
  if (error != nullptr) g_error_free(error);
  const std::shared_ptr<HungPageWatch*> watch = held->watch.lock();
  if (watch) (*watch)->answered(held->id);
}

gboolean HungPageWatch::on_check_time(gpointer self) {
  auto* watch = static_cast<HungPageWatch*>(self);
  watch->check_source_ = 0;
  watch->update();
  return G_SOURCE_REMOVE;
}

void HungPageWatch::send_heartbeat() {
  const unsigned id = next_heartbeat_++;
  unanswered_.push_back({id, Clock::now()});
  webkit_web_view_evaluate_javascript(view_, heartbeat_script, -1, heartbeat_world, nullptr, nullptr,
                                      &HungPageWatch::on_heartbeat_answer, new HeartbeatTicket{alive_, id});
}

// The page's thread runs the scripts it is given in order: every heartbeat up to `id` is answered.
void HungPageWatch::answered(unsigned id) {
  while (!unanswered_.empty() && unanswered_.front().id <= id) unanswered_.pop_front();
  if (reload_key_before_ && id >= *reload_key_before_) reload_key_before_.reset();
  page_dialog_open_ = false;
  update();
}

std::optional<HungPageWatch::Clock::time_point> HungPageWatch::silent_since() const {
  std::optional<Clock::time_point> since = engine_silent_;
  if (!page_dialog_open_ && !unanswered_.empty()) {
    const Clock::time_point sent = unanswered_.front().sent;
    if (!since || sent < *since) since = sent;
  }
  return since;
}

bool HungPageWatch::hung(Clock::time_point now) const {
  const std::optional<Clock::time_point> since = silent_since();
  return engine_silent_ || (since && now - *since >= silent_enough_for_reload_key);
}

// Asks when the page has been silent long enough (and the player's wait is over), takes the question
// back when the page answers again, and turns a pending reload key into a reload once the page is hung.
void HungPageWatch::update() {
  if (check_source_ != 0) g_source_remove(check_source_);
  check_source_ = 0;
  const std::optional<Clock::time_point> since = silent_since();
  if (!since) {
    dialog_.reset();
    wait_until_.reset();
    return;
  }
  const Clock::time_point now = Clock::now();
  if (reload_key_before_ && hung(now)) {
    reload();
    return;
  }
  if (dialog_) return;
  Clock::time_point next = *since + question::ask_after;
  if (wait_until_) next = std::max(next, *wait_until_);
  if (next <= now) {
    ask();
    return;
  }
  if (reload_key_before_) next = std::min(next, *since + silent_enough_for_reload_key);
  check_source_ = g_timeout_add(milliseconds_until(next), &HungPageWatch::on_check_time, this);
}

void HungPageWatch::ask() {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view_));
  GtkWindow* parent = gtk_widget_is_toplevel(toplevel) != FALSE ? GTK_WINDOW(toplevel) : nullptr;
  const gchar* address = webkit_web_view_get_uri(view_);
  dialog_ = std::make_unique<HungPageDialog>(parent, question::site_named(address != nullptr ? address : ""),
                                             [this](HungPageDialog::Choice choice) {
                                               if (choice == HungPageDialog::Choice::reload) {
                                                 reload();
                                                 return;
                                               }
                                               dialog_.reset();
                                               wait_until_ = Clock::now() + question::ask_again_after;
                                               update();
                                             });
}

// The hung process cannot load anything, so it is ended first (which the crash recovery leaves to
// us), and the page the player was on is loaded in a new one, as a reload in a browser tab does. The
// engine starts that load with no cache option: a reload key without the cache reloads as F5 does
// here, in a process whose memory cache is empty.
void HungPageWatch::reload() {
  forget();
  webkit_web_view_terminate_web_process(view_);
  WebKitBackForwardListItem* current = webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view_));
  if (current != nullptr) {
    webkit_web_view_reload(view_);
    return;
  }
  // Hung before its first page was committed: the address it was loading.
  const gchar* address = webkit_web_view_get_uri(view_);
  if (address != nullptr) webkit_web_view_load_uri(view_, address);
}

void HungPageWatch::forget() {
  if (check_source_ != 0) g_source_remove(check_source_);
  check_source_ = 0;
  dialog_.reset();
  unanswered_.clear();
  engine_silent_.reset();
  page_dialog_open_ = false;
  wait_until_.reset();
  reload_key_before_.reset();
}

}  // namespace platform::gtk
