#include "process_failure.hpp"

#include <cstdlib>
#include <utility>
#include <vector>

#include "page_commands.hpp"
#include "post_to_thread.hpp"
#include "win32/wide_string.hpp"

namespace fake_webview2 {
namespace {

using namespace webview2;
using platform::win32::from_wide;

unsigned generation = 0;
bool gone = false;
// "Raised repeatedly (for example, every 15 seconds)", as Microsoft's page on process-related events
// says of the unresponsive event; a test may change it (unresponsive_period).
UINT unresponsive_repeat_ms = 15000;
// The web views whose renderer does not answer, by their repeat timer.
std::vector<std::pair<UINT_PTR, PageCommands*>> unresponsive_timers;

PageCommands* unresponsive_page(UINT_PTR timer) {
  for (const auto& [id, page] : unresponsive_timers) {
    if (id == timer) return page;
  }
  return nullptr;
}

}  // namespace

unsigned browser_process_generation() { return generation; }

bool runtime_gone() { return gone; }

ProcessFailedArgs::ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind)
    : ComObject("ICoreWebView2ProcessFailedEventArgs", {IID_IUnknown, ICoreWebView2ProcessFailedEventArgs::iid}),
      kind_(kind) {}

HRESULT ProcessFailedArgs::get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) {
  CallRecord record("ICoreWebView2ProcessFailedEventArgs.get_ProcessFailedKind");
  if (kind == nullptr) return record.finish(E_POINTER);
  *kind = kind_;
  record.arg("returned", static_cast<int>(kind_));
  return record.finish(S_OK);
}

// process_failed <kind> [runtime_gone]: a process of the web view's group ended (or, kind 2, stopped
// answering); with runtime_gone no browser process starts again.
void PageCommands::process_failed(const Command& command) {
  const auto kind = static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(
      std::strtol(command.arguments.empty() ? "0" : command.arguments[0].c_str(), nullptr, 10));
  const bool browser = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  int handlers = 0;
  if (browser) {
    // The handlers as registered before the failure: a browser process that ended closes the web
    // view, which lets go of them, and still tells them.
    const auto registered = events_.handlers("ProcessFailed");
    ++generation;
    gone = command.arguments.size() > 1 && command.arguments[1] == "runtime_gone";
    stop_unresponsive();
    if (browser_process_exit_) browser_process_exit_();
    const auto args = ComPtr<ProcessFailedArgs>::adopt(new ProcessFailedArgs(kind));
    for (const auto& handler : registered) {
      CallRecord callback = CallRecord::callback("ICoreWebView2ProcessFailedEventHandler.Invoke");
      callback.arg("kind", static_cast<int>(kind));
      callback.finish(reinterpret_cast<ICoreWebView2ProcessFailedEventHandler*>(handler.get())->Invoke(&sender_, args.get()));
    }
    handlers = static_cast<int>(registered.size());
  } else if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) {
    // The runtime starts a new renderer for the main frame and shows its error page there, until the
    // host reloads or navigates; the old renderer was the unresponsive one, if any, and the scripts it
    // never ran end with it (whether their completions come is not documented: here they never do).
    stop_unresponsive();
    held_completions_.clear();
    error_page_ = true;
    if (const auto surface = surface_.lock()) surface->show_address(L"(the runtime's error page: the page's renderer ended)");
    handlers = raise_process_failed(kind);
  } else if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) {
    // Raised now and again every period for as long as the renderer does not answer. With
    // reload_does_not_cure it is a renderer that stays hung through Reload and navigations, which the
    // documentation says only "might" make the control responsive again.
    if (unresponsive_timer_ == 0) {
      unresponsive_events_ = 0;
      unresponsive_timer_ = SetTimer(nullptr, 0, unresponsive_repeat_ms, &PageCommands::unresponsive_again);
      unresponsive_timers.emplace_back(unresponsive_timer_, this);
      hang_outlives_documents_ = command.arguments.size() > 1 && command.arguments[1] == "reload_does_not_cure";
    }
    ++unresponsive_events_;
    handlers = raise_process_failed(kind);
  } else {
    handlers = raise_process_failed(kind);
  }
  JsonObject line = answer_line("ProcessFailed", command);
  line.add("kind", static_cast<int>(kind)).add("handlers", handlers).add("web_view_closed", browser);
  finish(line);
}

int PageCommands::raise_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  const auto args = ComPtr<ProcessFailedArgs>::adopt(new ProcessFailedArgs(kind));
  int count = 0;
  for (const auto& handler : events_.handlers("ProcessFailed")) {
    CallRecord callback = CallRecord::callback("ICoreWebView2ProcessFailedEventHandler.Invoke");
    callback.arg("kind", static_cast<int>(kind));
    callback.finish(reinterpret_cast<ICoreWebView2ProcessFailedEventHandler*>(handler.get())->Invoke(&sender_, args.get()));
    ++count;
  }
  return count;
}

// A thread timer: it fires in whatever message loop the thread runs, a modal one of ours included.
void CALLBACK PageCommands::unresponsive_again(HWND, UINT, UINT_PTR timer, DWORD) {
  PageCommands* page = unresponsive_page(timer);
  if (page == nullptr) {
    KillTimer(nullptr, timer);
    return;
  }
  ++page->unresponsive_events_;
  JsonObject line = observation("RendererUnresponsive");
  line.add("event", page->unresponsive_events_);
  write_line(line);
  page->raise_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
}

void PageCommands::stop_unresponsive() {
  if (unresponsive_timer_ == 0) return;
  KillTimer(nullptr, unresponsive_timer_);
  std::erase_if(unresponsive_timers, [this](const auto& entry) { return entry.first == unresponsive_timer_; });
  unresponsive_timer_ = 0;
  hang_outlives_documents_ = false;
}

// The renderer runs scripts again: no more reports, and the scripts it was given meanwhile complete,
// in order, each answered from the document shown by then; from the thread's messages, as every
// completion of the runtime comes, never inside the call that brought the renderer back.
void PageCommands::renderer_answers_again() {
  stop_unresponsive();
  std::vector<std::function<void()>> held;
  held.swap(held_completions_);
  for (auto& complete : held) post_to_calling_thread(std::move(complete));
}

void PageCommands::when_renderer_runs_scripts(std::function<void()> complete) {
  if (unresponsive_timer_ == 0) return complete();
  JsonObject line = observation("ScriptHeld");
  line.add("reason", "the renderer is unresponsive").add("held", static_cast<int>(held_completions_.size() + 1));
  write_line(line);
  held_completions_.push_back(std::move(complete));
}

void PageCommands::closed() { renderer_answers_again(); }

// responsive: the renderer answers again by itself; the event is not raised any more, and the scripts
// held meanwhile complete.
void PageCommands::responsive(const Command& command) {
  const bool was = unresponsive_timer_ != 0;
  const int held = static_cast<int>(held_completions_.size());
  renderer_answers_again();
  JsonObject line = answer_line("responsive", command);
  line.add("was_unresponsive", was).add("events", unresponsive_events_).add("scripts_released", held);
  finish(line);
}

// unresponsive_period <ms>: how often the unresponsive event is raised from now on (15 s by default),
// also for a renderer already reported.
void PageCommands::unresponsive_period(const Command& command) {
  const long period = std::strtol(command.arguments.empty() ? "" : command.arguments[0].c_str(), nullptr, 10);
  if (period > 0) {
    unresponsive_repeat_ms = static_cast<UINT>(period);
    if (unresponsive_timer_ != 0) SetTimer(nullptr, unresponsive_timer_, unresponsive_repeat_ms, &PageCommands::unresponsive_again);
  }
  JsonObject line = answer_line("unresponsive_period", command);
  line.add("period_ms", static_cast<int>(unresponsive_repeat_ms));
  finish(line);
}

void PageCommands::document_replaced(std::string_view how, const std::wstring* html) {
  if (!hang_outlives_documents_) renderer_answers_again();
  error_page_ = false;
  last_replaced_by_ = std::string(how);
  if (how == "Reload") ++reloads_;
  if (html != nullptr) html_ = *html;
}

// page: what the page shows now.
void PageCommands::page(const Command& command) {
  JsonObject line = answer_line("page", command);
  line.add("error_page", error_page_)
      .add("unresponsive", unresponsive_timer_ != 0)
      .add("unresponsive_events", unresponsive_events_)
      .add("scripts_held", static_cast<int>(held_completions_.size()))
      .add("reloads", reloads_)
      .add("replaced_by", last_replaced_by_)
      .add("html", from_wide(html_));
  finish(line);
}

}  // namespace fake_webview2
