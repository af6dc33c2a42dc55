// The runtime raises RENDER_PROCESS_UNRESPONSIVE again every few seconds for as long as the renderer
// does not answer, and documents no event for when it answers again: a renderer not reported for
// longer than a few repeats is taken to respond again.
#include "page_recovery.hpp"

#include "../unique_handle.hpp"
#include "../wide_string.hpp"
#include "recovery/shell_pages.hpp"
#include "recovery/unresponsive_page.hpp"

namespace platform::win32 {
namespace {

using namespace webview2;

// The runtime says "every few seconds"; this many seconds without a report count as an answer.
constexpr std::chrono::seconds responding_after_silence{8};
constexpr UINT tick_ms = 1000;

}  // namespace

PageRecovery::PageRecovery(HWND host, std::string game_address, std::function<ICoreWebView2*()> web_view,
                           std::function<void()> own_page_follows)
    : host_(host),
      game_address_(std::move(game_address)),
      web_view_(std::move(web_view)),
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
// page says so, and its button loads the game address.
void PageRecovery::renderer_exited() {
  responding_again();  // the renderer that did not answer is gone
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
  last_report_ = now;
  if (unresponsive_since_) return;
  unresponsive_since_ = now;
  ask_at_ = now + detail::unresponsive_page::ask_after;
  SetTimer(host_, timer_id, tick_ms, nullptr);
}

void PageRecovery::responding_again() {
  unresponsive_since_.reset();
  KillTimer(host_, timer_id);
  dialog_.withdraw();
}

void PageRecovery::web_view_replaced() { responding_again(); }

void PageRecovery::timer() {
  if (!unresponsive_since_) {
    KillTimer(host_, timer_id);
    return;
  }
  const Clock::time_point now = Clock::now();
  if (now - last_report_ > responding_after_silence) return responding_again();
  if (!asking_ && now >= ask_at_) ask();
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
// game address; elsewhere, the game address itself.
void PageRecovery::load_game() {
  responding_again();
  ICoreWebView2* web_view = web_view_();
  if (web_view == nullptr) return;
  wchar_t* raw = nullptr;
  const HRESULT read = web_view->get_Source(&raw);
  const CoTaskString held(raw);
  const std::wstring source = SUCCEEDED(read) && held ? held.get() : L"";
  const std::wstring game = to_wide(game_address_);
  if (source == game) {
    (void)web_view->Reload();
  } else {
    (void)web_view->Navigate(game.c_str());
  }
}

}  // namespace platform::win32
