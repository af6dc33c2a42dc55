// WebView2's asynchronous creations: a completion handler that goes on with the next step, and a wait
// that dispatches the thread's messages until that has come to an end.
#pragma once

#include <windows.h>

#include <functional>
#include <utility>

#include "com_object.hpp"
#include "../com_ptr.hpp"
#include "platform/result.hpp"

namespace platform::win32 {

// Implements a WebView2 completion handler whose Invoke is (HRESULT errorCode, Result* result) by
// running `then` once, on the thread the runtime completes on: a creation that goes on from its
// completion, with no loop of ours waiting for it.
template <class Handler, class Result>
class Continuation final : public ComObject<Handler> {
 public:
  using Then = std::function<void(HRESULT error, Result* result)>;
  static ComPtr<Handler> create(Then then) { return ComPtr<Handler>::adopt(new Continuation(std::move(then))); }

  HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, Result* result) override {
    Then then = std::move(then_);
    then_ = nullptr;
    if (then) then(errorCode, result);
    return S_OK;
  }

 private:
  explicit Continuation(Then then) : then_(std::move(then)) {}
  Then then_;
};

// Runs the thread's message loop until `fired` returns true; not for a window procedure, whose caller
// may go meanwhile. There is no time limit: the runtime's processes answer when they are ready, and the
// thread stays responsive meanwhile. A WM_QUIT ends the wait with an error and is posted again, so the
// loop that owns the thread still sees it.
template <class Fired>
Status dispatch_until(Fired fired) {
  MSG message;
  while (!fired()) {
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return Error("the event loop was told to quit while waiting for WebView2");
    }
    if (got == -1) return Error("the message loop failed while waiting for WebView2");
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return {};
}

}  // namespace platform::win32
