// The main thread's single-threaded COM apartment with OLE (drag and drop needs it), entered when the
// first web view is created and left when the backend is destroyed, after every web view is gone.
#pragma once

#include <ole2.h>

namespace platform::win32 {

class ComApartment {
 public:
  ComApartment() = default;
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (entered_) OleUninitialize();
  }

  // Enters the apartment once: OleInitialize makes the thread a single-threaded apartment
  // (CoInitializeEx with COINIT_APARTMENTTHREADED) and readies OLE drag and drop on it. A thread
  // already in a multi-threaded apartment stays there: WebView2 and RegisterDragDrop then report the
  // problem themselves.
  void enter() {
    if (entered_) return;
    const HRESULT result = OleInitialize(nullptr);
    entered_ = SUCCEEDED(result);  // S_FALSE (already initialised) also wants its OleUninitialize
  }

 private:
  bool entered_ = false;
};

}  // namespace platform::win32
