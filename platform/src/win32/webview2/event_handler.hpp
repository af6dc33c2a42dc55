// The event handlers we register on a web view: one COM object per registration whose Invoke runs a
// function of ours on the main thread, where the runtime raises every event.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "../com_ptr.hpp"
#include "com_object.hpp"
#include "webview2_abi.hpp"

namespace platform::win32 {

// Implements `Handler`, whose Invoke is (Sender* sender, Args* args).
template <class Handler, class Sender, class Args>
class EventHandler final : public ComObject<Handler> {
 public:
  using Function = std::function<HRESULT(Sender* sender, Args* args)>;
  static ComPtr<Handler> create(Function function) {
    return ComPtr<Handler>::adopt(new EventHandler(std::move(function)));
  }

  HRESULT STDMETHODCALLTYPE Invoke(Sender* sender, Args* args) override { return function_(sender, args); }

 private:
  explicit EventHandler(Function function) : function_(std::move(function)) {}
  Function function_;
};

// Registers `handler` through `add` (an add_<Event> method of `owner`) and, when that succeeded,
// remembers in `unregister` how to remove it again through `remove`. Gives add_<Event>'s result.
template <class Handler, class Owner, class Add, class Remove>
HRESULT register_event_handler(std::vector<std::function<void()>>& unregister, const ComPtr<Owner>& owner, Add add,
                               Remove remove, const ComPtr<Handler>& handler) {
  webview2::EventRegistrationToken token{};
  const HRESULT result = ((*owner.get()).*add)(handler.get(), &token);
  if (SUCCEEDED(result)) unregister.push_back([owner, remove, token] { (void)((*owner.get()).*remove)(token); });
  return result;
}

}  // namespace platform::win32
