#include "call_log.hpp"

#include <mutex>
#include <string>
#include <vector>

namespace fake_webview2 {
namespace {

// The log file, opened on first use for appending; every line is one WriteFile, so a reader in
// another process sees whole lines as soon as they are written. The stand-in's browser process writes
// to the same file: a mutex of the prefix's session keeps one process's line from landing in the middle
// of another's (Wine's append is the end of the file as last seen, not an atomic append).
class LogFile {
 public:
  static LogFile& instance() {
    static LogFile file;
    return file;
  }

  void append(const std::string& line) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (handle_ == INVALID_HANDLE_VALUE) return;
    const bool locked = writers_ != nullptr && WaitForSingleObject(writers_, 5000) != WAIT_TIMEOUT;
    DWORD written = 0;
    WriteFile(handle_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    if (locked) ReleaseMutex(writers_);
  }

 private:
  LogFile() {
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetEnvironmentVariableW(L"TALVENOR_FAKE_WEBVIEW2_LOG", path, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4) return;
    handle_ = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    writers_ = CreateMutexW(nullptr, FALSE, L"TalvenorFakeWebView2LogWriters");
  }
  ~LogFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    if (writers_ != nullptr) CloseHandle(writers_);
  }

  std::mutex mutex_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  HANDLE writers_ = nullptr;  // shared by every process that writes this log
};

// Our handlers that are running on this thread, innermost last.
thread_local std::vector<std::string> running_callbacks;

}  // namespace

long long unix_time_us() {
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  const unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  constexpr unsigned long long ticks_from_1601_to_1970 = 116444736000000000ULL;  // 100 ns ticks
  return static_cast<long long>((ticks - ticks_from_1601_to_1970) / 10);
}

CallRecord::CallRecord(std::string_view kind, std::string_view name) {
  fields_.add("t_us", static_cast<std::int64_t>(unix_time_us())).add(kind, name);
  if (!running_callbacks.empty()) fields_.add("inside_callback", running_callbacks.back());
  if (kind == "callback") {
    is_callback_ = true;
    running_callbacks.emplace_back(name);
  }
}

CallRecord::~CallRecord() {
  if (is_callback_ && !running_callbacks.empty()) running_callbacks.pop_back();
}

HRESULT CallRecord::finish(HRESULT hr) {
  fields_.add_hresult("hr", hr);
  write_line(fields_);
  return hr;
}

JsonObject observation(std::string_view name) {
  JsonObject line;
  line.add("t_us", static_cast<std::int64_t>(unix_time_us())).add("observation", name);
  return line;
}

void write_line(const JsonObject& line) { LogFile::instance().append(line.str() + "\n"); }

}  // namespace fake_webview2
