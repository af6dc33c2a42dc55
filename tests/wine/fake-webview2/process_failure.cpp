#include "process_failure.hpp"

#include <cstdlib>

#include "page_commands.hpp"

namespace fake_webview2 {
namespace {

using namespace webview2;

unsigned generation = 0;
bool gone = false;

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
  // The handlers as registered before the failure: a browser process that ended closes the web view,
  // which lets go of them, and still tells them.
  const auto handlers = events_.handlers("ProcessFailed");
  const bool browser = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  if (browser) {
    ++generation;
    gone = command.arguments.size() > 1 && command.arguments[1] == "runtime_gone";
    if (browser_process_exit_) browser_process_exit_();
  }
  const auto args = ComPtr<ProcessFailedArgs>::adopt(new ProcessFailedArgs(kind));
  for (const auto& handler : handlers) {
    CallRecord callback = CallRecord::callback("ICoreWebView2ProcessFailedEventHandler.Invoke");
    callback.arg("kind", static_cast<int>(kind));
    callback.finish(reinterpret_cast<ICoreWebView2ProcessFailedEventHandler*>(handler.get())->Invoke(&sender_, args.get()));
  }
  JsonObject line = answer_line("ProcessFailed", command);
  line.add("kind", static_cast<int>(kind)).add("handlers", static_cast<int>(handlers.size())).add("web_view_closed", browser);
  finish(line);
}

}  // namespace fake_webview2
