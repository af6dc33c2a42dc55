// What every stand-in COM object shares: reference counting, a logged QueryInterface that answers
// the interface versions the object implements, the count of live objects (DllCanUnloadNow), and
// handing strings to the caller the COM way.
#pragma once

#include <windows.h>

#include <atomic>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "call_log.hpp"
#include "known_interfaces.hpp"

namespace fake_webview2 {

// Objects of this library still alive; DllCanUnloadNow answers S_OK only at zero.
long live_objects();

namespace detail {
void object_created();
void object_destroyed();
}  // namespace detail

// `Top` is the latest interface version the object implements; `object_name` names the object in the
// log ("ICoreWebView2"); `iids` are the identifiers QueryInterface answers with `Top`'s vtable:
// IUnknown and each version up to Top, since every version's vtable begins with its predecessor's.
template <class Top>
class ComObject : public Top {
 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    CallRecord record(std::string(name_) + ".QueryInterface");
    record.arg("iid", interface_name(iid));
    if (out == nullptr) return record.finish(E_POINTER);
    for (const GUID& answered : iids_) {
      if (IsEqualGUID(iid, answered)) {
        *out = static_cast<Top*>(this);
        this->AddRef();
        return record.finish(S_OK);
      }
    }
    *out = nullptr;
    return record.finish(E_NOINTERFACE);
  }
  // Reference counting is not logged: the counts say nothing about the contract a test checks.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComObject(std::string_view object_name, std::initializer_list<GUID> iids) : name_(object_name), iids_(iids) {
    detail::object_created();
  }
  virtual ~ComObject() { detail::object_destroyed(); }

 private:
  std::string_view name_;
  std::vector<GUID> iids_;
  std::atomic<ULONG> references_{1};
};

// Copies `text` into a CoTaskMemAlloc'd string for an out-parameter that the caller frees.
HRESULT copy_to_caller(std::wstring_view text, LPWSTR* out);

}  // namespace fake_webview2
