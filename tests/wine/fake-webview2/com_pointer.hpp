// The stand-in holds interfaces with the platform's own COM pointer; this adds the one thing a COM
// server needs on top of it: handing a new reference out through an out-parameter.
#pragma once

#include "win32/com_ptr.hpp"

namespace fake_webview2 {

using platform::win32::ComPtr;

// *out = the held interface (as Base, one of its bases), with a reference of its own.
template <class T, class Base>
void copy_to(const ComPtr<T>& held, Base** out) {
  Base* raw = held.get();
  if (raw != nullptr) raw->AddRef();
  *out = raw;
}

}  // namespace fake_webview2
