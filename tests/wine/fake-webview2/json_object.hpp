// A JSON object written field by field, enough for the stand-in runtime's log lines: strings
// (UTF-16 or UTF-8), booleans, integers, numbers, rectangles, points, null and nested objects.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace fake_webview2 {

class JsonObject {
 public:
  JsonObject& add(std::string_view key, const wchar_t* text);  // a null pointer is logged as null
  JsonObject& add(std::string_view key, std::string_view utf8);
  JsonObject& add(std::string_view key, wchar_t* text) { return add(key, static_cast<const wchar_t*>(text)); }
  JsonObject& add(std::string_view key, const char* utf8) { return add(key, std::string_view(utf8)); }
  // Other pointers (handles, interfaces) would silently become booleans: use add_object().
  template <class T>
  JsonObject& add(std::string_view key, T* pointer) = delete;
  JsonObject& add(std::string_view key, bool value);
  JsonObject& add(std::string_view key, std::int64_t value);
  JsonObject& add(std::string_view key, std::uint64_t value);
  JsonObject& add(std::string_view key, int value) { return add(key, static_cast<std::int64_t>(value)); }
  JsonObject& add(std::string_view key, long value) { return add(key, static_cast<std::int64_t>(value)); }
  JsonObject& add(std::string_view key, unsigned value) { return add(key, static_cast<std::uint64_t>(value)); }
  JsonObject& add(std::string_view key, unsigned long value) { return add(key, static_cast<std::uint64_t>(value)); }
  JsonObject& add(std::string_view key, double value);
  JsonObject& add(std::string_view key, const RECT& rect);
  JsonObject& add(std::string_view key, const POINT& point);
  JsonObject& add(std::string_view key, const JsonObject& nested);
  // A Win32 BOOL as true/false (callers treat every non-zero value as true).
  JsonObject& add_bool(std::string_view key, BOOL value) { return add(key, value != FALSE); }
  // An interface pointer or handle argument: "object" when given, null when not; the address
  // itself means nothing to a reader of the log.
  JsonObject& add_object(std::string_view key, const void* pointer);
  JsonObject& add_null(std::string_view key);
  // An HRESULT as "0x%08X", the way Windows documentation writes them.
  JsonObject& add_hresult(std::string_view key, HRESULT hr);

  std::string str() const { return body_ + "}"; }

 private:
  void key(std::string_view key);
  std::string body_ = "{";
};

}  // namespace fake_webview2
