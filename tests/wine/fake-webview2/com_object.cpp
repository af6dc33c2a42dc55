/*
 * Counts the library's live COM objects, moved by ComObject's constructor and destructor, and
 * copies strings into memory the caller frees.
 */
#include "com_object.hpp"

#include <objbase.h>

#include <cstring>

namespace fake_webview2 {
namespace {
std::atomic<long> live{0};
}  // namespace

long live_objects() { return live.load(); }

namespace detail {
void object_created() { ++live; }
void object_destroyed() { --live; }
}  // namespace detail

HRESULT copy_to_caller(std::wstring_view text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy == nullptr) {
    *out = nullptr;
    return E_OUTOFMEMORY;
  }
  std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
  // The view need not end in a null, so the terminator is added here.
  copy[text.size()] = L'\0';
  *out = copy;
  return S_OK;
}

}  // namespace fake_webview2
