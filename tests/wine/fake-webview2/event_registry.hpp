// The event handlers our side registers on one stand-in object (add_X / remove_X), kept in order of
// registration with the runtime's kind of tokens, so that a test can later ask for an event to be
// raised and each handler of that event is invoked.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "com_pointer.hpp"
#include "win32/webview2/webview2_abi.hpp"

namespace fake_webview2 {

class EventRegistry {
 public:
  // `call` is the logged name, "<Interface>.add_<Event>"; the event is the part after "add_".
  // The handler interfaces are only declared, not defined, in the ABI header; every COM interface
  // pointer is also a pointer to its IUnknown (single inheritance from it), so it is kept as one.
  template <class Handler>
  HRESULT add(std::string_view call, Handler* handler, webview2::EventRegistrationToken* token) {
    return add_handler(call, reinterpret_cast<::IUnknown*>(handler), token);
  }
  // Removing a token that is not registered (or no longer) succeeds and changes nothing.
  HRESULT remove(std::string_view call, webview2::EventRegistrationToken token);

  // The object is closed for good (its browser process ended): every handler is released, and adding
  // or removing one fails as every other call on the object does.
  void close();

  // The handlers registered for `event` ("NavigationStarting"), oldest first.
  std::vector<ComPtr<::IUnknown>> handlers(std::string_view event) const;

 private:
  HRESULT add_handler(std::string_view call, ::IUnknown* handler, webview2::EventRegistrationToken* token);

  struct Registration {
    std::string event;
    INT64 token;
    ComPtr<::IUnknown> handler;
  };
  std::vector<Registration> registrations_;
  bool closed_ = false;
};

}  // namespace fake_webview2
