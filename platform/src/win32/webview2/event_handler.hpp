// The event handlers we register on a web view: one COM object per registration whose Invoke runs a
// function of ours on the main thread, where the runtime raises every event.
#pragma once

#include <functional>
#include <utility>

#include "../com_ptr.hpp"
#include "com_object.hpp"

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

}  // namespace platform::win32
