// The main thread's single-threaded COM apartment, entered when the first web view is created and left
// when the backend is destroyed, after every web view is gone.
#pragma once

#include <objbase.h>

namespace platform::win32 {

class ComApartment {
 public:
  ComApartment() = default;
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (entered_) CoUninitialize();
  }

  // Enters the apartment once. A thread already in a multi-threaded apartment stays there: WebView2
  // then reports the problem itself when it is created.
  void enter() {
    if (entered_) return;
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    entered_ = SUCCEEDED(result);  // S_FALSE (already initialised) also wants its CoUninitialize
  }

 private:
  bool entered_ = false;
};

}  // namespace platform::win32
