// UTF-8 inside, UTF-16 at the Win32 boundary: the two conversions every Win32 call site uses.
#pragma once

#include <string>
#include <string_view>

#include "platform/env.hpp"

namespace platform::win32 {

// wchar_t is a UTF-16 code unit on Windows, so the platform's char16_t conversions carry over.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

inline std::wstring to_wide(std::string_view utf8) {
  const std::u16string units = utf8_to_utf16(utf8);
  return std::wstring(reinterpret_cast<const wchar_t*>(units.data()), units.size());
}

inline std::string from_wide(std::wstring_view utf16) {
  return utf16_to_utf8_lossy(std::u16string_view(reinterpret_cast<const char16_t*>(utf16.data()), utf16.size()));
}

}  // namespace platform::win32
