// The stand-in runtime's record: one JSON line per call it receives and per observation it makes
// of its host process, appended to the file named by TALVENOR_FAKE_WEBVIEW2_LOG.
#pragma once

#include <string_view>

#include "json_object.hpp"

namespace fake_webview2 {

// {"t_us":<microseconds since 1970 UTC>, "call":"<Interface>.<Method>", <arguments>..., "hr":"0x..."}
// for a call the stand-in receives; {"t_us":..., "callback":"<Interface>.Invoke", ...} for a call it
// makes into a handler of our side (the "hr" is then what our handler returned). A line made while
// one of our handlers runs on the same thread carries "inside_callback", the innermost handler's name:
// a call our handler makes, or a callback that reached us from a message loop run inside the handler.
class CallRecord {
 public:
  explicit CallRecord(std::string_view name) : CallRecord("call", name) {}
  static CallRecord callback(std::string_view name) { return CallRecord("callback", name); }
  ~CallRecord();
  CallRecord(const CallRecord&) = delete;
  CallRecord& operator=(const CallRecord&) = delete;
  template <class T>
  CallRecord& arg(std::string_view key, const T& value) {
    fields_.add(key, value);
    return *this;
  }
  CallRecord& flag(std::string_view key, BOOL value) {
    fields_.add_bool(key, value);
    return *this;
  }
  CallRecord& object(std::string_view key, const void* pointer) {
    fields_.add_object(key, pointer);
    return *this;
  }
  CallRecord& hresult(std::string_view key, HRESULT hr) {
    fields_.add_hresult(key, hr);
    return *this;
  }
  // Writes the line with the result and returns the result: `return record.finish(S_OK);`.
  HRESULT finish(HRESULT hr);

 private:
  CallRecord(std::string_view kind, std::string_view name);
  JsonObject fields_;
  bool is_callback_ = false;  // the name is on the thread's list of running handlers until destroyed
};

// Starts {"t_us":..., "observation":"<name>", ...}: what the stand-in saw of its host process.
JsonObject observation(std::string_view name);

// Appends one line; without TALVENOR_FAKE_WEBVIEW2_LOG nothing is written.
void write_line(const JsonObject& line);

// Microseconds since 1970-01-01 UTC, comparable with the Unix clock of whoever reads the log.
long long unix_time_us();

}  // namespace fake_webview2
