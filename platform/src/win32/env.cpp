// Environment variables on Windows: read as the UTF-16 text the system stores, then converted strictly
// so that a value with an unpaired surrogate is told apart from a missing one.
#include <windows.h>

#include <string>

#include "platform/env.hpp"
#include "wide_string.hpp"

namespace platform {

EnvValue read_env(std::string_view name) {
  const std::wstring wide_name = win32::to_wide(name);
  std::wstring value(64, L'\0');
  for (;;) {
    // An empty value also yields 0, without touching the last error; clear it first to tell them apart.
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return {};
      value.clear();
      break;
    }
    if (length < value.size()) {
      value.resize(length);
      break;
    }
    value.assign(length, L'\0');  // too small: `length` counts the terminating zero
  }
  std::optional<std::string> utf8 =
      utf16_to_utf8_strict(std::u16string_view(reinterpret_cast<const char16_t*>(value.data()), value.size()));
  if (!utf8) return {EnvValue::State::not_unicode, {}};
  return {EnvValue::State::set, std::move(*utf8)};
}

}  // namespace platform
