/*
 * Builds one JSON object as text in body_, which starts as an opening brace and grows with each
 * add. Each value goes through key(), which writes the separator and the quoted name, and str()
 * returns a copy with the closing brace, so an object can still be extended after it was read.
 * Names are not checked for duplicates: adding one twice writes it twice.
 */
#include "json_object.hpp"

#include <cstdio>

#include "win32/wide_string.hpp"

namespace fake_webview2 {
namespace {

// RFC 8259 string: quote, backslash and control characters escaped, everything else as UTF-8.
void append_json_string(std::string& out, std::string_view utf8) {
  out += '"';
  for (char c : utf8) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the control
    // character test below; as unsigned it is 195 and is copied unchanged.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

void JsonObject::key(std::string_view name) {
  // A size of 1 means only the opening brace is there, so the first field gets no comma.
  if (body_.size() > 1) body_ += ',';
  append_json_string(body_, name);
  body_ += ':';
}

JsonObject& JsonObject::add(std::string_view name, const wchar_t* text) {
  if (text == nullptr) return add_null(name);
  // The converted string is a temporary that lives until this statement ends, by which time its
  // text is in body_.
  return add(name, std::string_view(platform::win32::from_wide(text)));
}

JsonObject& JsonObject::add(std::string_view name, std::string_view utf8) {
  key(name);
  append_json_string(body_, utf8);
  return *this;
}

JsonObject& JsonObject::add(std::string_view name, bool value) {
  key(name);
  body_ += value ? "true" : "false";
  return *this;
}

JsonObject& JsonObject::add(std::string_view name, std::int64_t value) {
  key(name);
  body_ += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::add(std::string_view name, std::uint64_t value) {
  key(name);
  body_ += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::add(std::string_view name, double value) {
  key(name);
  char number[32];
  std::snprintf(number, sizeof number, "%.17g", value);
  body_ += number;
  return *this;
}

JsonObject& JsonObject::add(std::string_view name, const RECT& rect) {
  JsonObject fields;
  fields.add("left", rect.left).add("top", rect.top).add("right", rect.right).add("bottom", rect.bottom);
  return add(name, fields);
}

JsonObject& JsonObject::add(std::string_view name, const POINT& point) {
  JsonObject fields;
  fields.add("x", point.x).add("y", point.y);
  return add(name, fields);
}

JsonObject& JsonObject::add(std::string_view name, const JsonObject& nested) {
  key(name);
  body_ += nested.str();
  return *this;
}

JsonObject& JsonObject::add_object(std::string_view name, const void* pointer) {
  if (pointer == nullptr) return add_null(name);
  return add(name, std::string_view("object"));
}

JsonObject& JsonObject::add_null(std::string_view name) {
  key(name);
  body_ += "null";
  return *this;
}

JsonObject& JsonObject::add_hresult(std::string_view name, HRESULT hr) {
  char text[16];
  // The cast prints a failure code's bits unsigned: E_NOINTERFACE becomes "0x80004002".
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return add(name, std::string_view(text));
}

}  // namespace fake_webview2
