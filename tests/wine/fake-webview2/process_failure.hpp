// The runtime's processes failing, on the test's command (process_failed <kind>). When the browser
// process ends (COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) the web views it served are
// closed for good before ProcessFailed reaches their handlers: every later call on the old controller,
// web view or environment fails with HRESULT_FROM_WIN32(ERROR_INVALID_STATE), and a new environment
// starts a new browser process. A main-frame renderer that ended leaves the runtime's error page until
// the host reloads or navigates; an unresponsive renderer raises its event again every 15 s (or the
// test's period) and completes no script until then, unless the test made it one that a new document
// does not cure, or until the test says it answers again. Other kinds only raise the event.
#pragma once

#include "com_object.hpp"
#include "win32/webview2/webview2_abi.hpp"

namespace fake_webview2 {

// Which browser process is running: 0 for the first, one more after each end. Objects made under an
// earlier one refuse calls.
unsigned browser_process_generation();

// After `process_failed 0 runtime_gone` no new browser process can start (the runtime was removed or is
// half updated): every later environment creation fails.
bool runtime_gone();

class ProcessFailedArgs final : public ComObject<webview2::ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit ProcessFailedArgs(webview2::COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(webview2::COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override;

 private:
  webview2::COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

}  // namespace fake_webview2
