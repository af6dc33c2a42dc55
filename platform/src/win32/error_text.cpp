// Windows error descriptions through FormatMessageW, converted to UTF-8 at this boundary.
#include "error_text.hpp"

#include <cstdio>

#include "platform/env.hpp"

namespace platform::win32 {

std::string error_description(DWORD code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
  // pointer; IGNORE_INSERTS leaves placeholders such as %1 alone, as no arguments are supplied.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string text;
  if (length != 0 && buffer != nullptr) {
    text.assign(reinterpret_cast<const char16_t*>(buffer), length);
  }
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ')) text.pop_back();
  // Also reached when trimming removed everything. Code 5 would give "unknown error 0x00000005".
  if (text.empty()) {
    char fallback[48];
    std::snprintf(fallback, sizeof fallback, "unknown error 0x%08lX", static_cast<unsigned long>(code));
    return fallback;
  }
  return utf16_to_utf8_lossy(text);
}

// The code prints as unsigned decimal, so HRESULT 0x80004005 starts with 2147500037.
std::string error_with_code(DWORD code) { return std::to_string(code) + ": " + error_description(code); }

}  // namespace platform::win32
