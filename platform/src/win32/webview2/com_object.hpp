// The IUnknown part of the COM objects we hand to the WebView2 runtime: a thread-safe reference count
// and QueryInterface for IUnknown and the one interface the object implements.
#pragma once

#include <objbase.h>

#include <atomic>

namespace platform::win32 {

// IUnknown's identifier, here rather than from the uuid import library, whose one object file brings
// every identifier the SDK knows into the executable.
inline constexpr GUID iunknown_iid = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

template <class Interface>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID requested, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(requested, iunknown_iid) || IsEqualIID(requested, Interface::iid)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

 private:
  std::atomic<ULONG> references_{1};
};

}  // namespace platform::win32
