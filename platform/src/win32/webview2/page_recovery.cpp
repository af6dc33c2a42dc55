// The runtime raises RENDER_PROCESS_UNRESPONSIVE again and again for as long as the renderer does not
// answer, "for example, every 15 seconds", and raises nothing when it answers again: a pause between
// reports says nothing. What shows that the page answers is a script that completes, for a hung
// renderer runs none; each report sends one, and the first answer ends the question. Reload "might"
// cure a hung renderer: one that is still reported a few seconds after the player's Reload is left
// for a new web view, as Microsoft's sample does for an unresponsive renderer.
#include "page_recovery.hpp"

#include <cwchar>

#include "../unique_handle.hpp"
#include "../wide_string.hpp"
#include "completion.hpp"
#include "recovery/shell_pages.hpp"
#include "recovery/unresponsive_page.hpp"

namespace platform::win32 {
namespace {

using namespace webview2;

constexpr UINT tick_ms = 1000;
// A report this soon after the Reload may still be of the document before it; a later one is not.
constexpr std::chrono::seconds reload_settles{3};
// Asked of the page to see whether it runs scripts; its answer, as JSON, is the same number.
constexpr wchar_t probe_script[] = L"1";

}  // namespace

PageRecovery::PageRecovery(HWND host, std::string game_address, std::function<ICoreWebView2*()> web_view,
                           std::function<void()> make_again, std::function<void()> own_page_follows)
    : host_(host),
      game_address_(std::move(game_address)),
      web_view_(std::move(web_view)),
      make_again_(std::move(make_again)),
      own_page_follows_(std::move(own_page_follows)) {}

PageRecovery::~PageRecovery() {
  if (host_ != nullptr && IsWindow(host_)) KillTimer(host_, timer_id);
}

void PageRecovery::process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) renderer_exited();
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) renderer_unresponsive();
}

// The runtime shows its error page in a new renderer; the game comes back by a reload, what it stored
// is the profile's and stays. A page that ends again at once would only keep ending: the shell's
// page says so, and its button loads the game address. The renderer that did not answer is gone, and
// with it the question about it.
void PageRecovery::renderer_exited() {
  reloaded_at_.reset();
  stop_asking();
  ICoreWebView2* web_view = web_view_();
  if (web_view == nullptr) return;
  if (restarts_.recover_at(detail::RecentFailures::Clock::now())) {
    (void)web_view->Reload();
    return;
  }
  const std::wstring html = to_wide(detail::stopped_page_html(game_address_));
  if (own_page_follows_) own_page_follows_();
  (void)web_view->NavigateToString(html.c_str());
}

void PageRecovery::renderer_unresponsive() {
  const Clock::time_point now = Clock::now();
  if (reloaded_at_) {
    if (now - *reloaded_at_ < reload_settles) return;
    // The Reload did not bring the page back: the web view is made again, from our own message.
    reloaded_at_.reset();
    stop_asking();
    if (make_again_) make_again_();
    return;
  }
  probe();
  if (unresponsive_since_) return;
  unresponsive_since_ = now;
  ask_at_ = now + detail::unresponsive_page::ask_after;
  SetTimer(host_, timer_id, tick_ms, nullptr);
}

// Asks the page for a script's answer; it comes once the renderer runs scripts again.
void PageRecovery::probe() {
  ICoreWebView2* web_view = web_view_();
  if (web_view == nullptr) return;
  using Answered = Continuation<ICoreWebView2ExecuteScriptCompletedHandler, const wchar_t>;
  const std::weak_ptr<bool> alive = alive_;
  const unsigned asked_of = web_view_number_;
  (void)web_view->ExecuteScript(probe_script, Answered::create([this, alive, asked_of](HRESULT error, const wchar_t* json) {
                                  if (alive.expired() || asked_of != web_view_number_) return;
                                  if (FAILED(error) || json == nullptr || std::wcscmp(json, probe_script) != 0) return;
                                  page_answers();
                                }).get());
}

// The page ran a script: it responds, whatever the runtime reported before.
void PageRecovery::page_answers() {
  reloaded_at_.reset();
  stop_asking();
}

void PageRecovery::stop_asking() {
  unresponsive_since_.reset();
  KillTimer(host_, timer_id);
  dialog_.withdraw();
}

void PageRecovery::web_view_replaced() {
  ++web_view_number_;
  reloaded_at_.reset();
  stop_asking();
}

void PageRecovery::timer() {
  if (!unresponsive_since_) {
    KillTimer(host_, timer_id);
    return;
  }
  if (!asking_ && Clock::now() >= ask_at_) ask();
}

// The question runs its own message loop, in which this timer, the runtime's events and the rest of
// the program go on: it may be withdrawn from there, and the window (with this recovery) may go.
void PageRecovery::ask() {
  const std::weak_ptr<bool> alive = alive_;
  asking_ = true;
  const UnresponsivePageDialog::Answer answer = dialog_.ask(GetAncestor(host_, GA_ROOT));
  if (alive.expired()) return;
  asking_ = false;
  if (answer == UnresponsivePageDialog::Answer::withdrawn || !unresponsive_since_) return;
  if (answer == UnresponsivePageDialog::Answer::reload) {
    load_game();
    return;
  }
  ask_at_ = Clock::now() + detail::unresponsive_page::ask_again_after;
}

// As the runtime's documentation advises for an unresponsive renderer: Reload, when the page is at the
// game address; elsewhere, the game address itself. Whether that brought the page back is seen from
// the reports and the script's answer that follow.
void PageRecovery::load_game() {
  stop_asking();
  ICoreWebView2* web_view = web_view_();
  if (web_view == nullptr) return;
  wchar_t* raw = nullptr;
  const HRESULT read = web_view->get_Source(&raw);
  const CoTaskString held(raw);
  const std::wstring source = SUCCEEDED(read) && held ? held.get() : L"";
  const std::wstring game = to_wide(game_address_);
  const HRESULT loaded = source == game ? web_view->Reload() : web_view->Navigate(game.c_str());
  if (FAILED(loaded)) return;
  reloaded_at_ = Clock::now();
  probe();
}

}  // namespace platform::win32
