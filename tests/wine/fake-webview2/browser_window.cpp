/*
 * Launches a helper process that puts a child window under a window of ours, and ties that process
 * to the BrowserWindow object. The start method passes the parent handle and an event name on the
 * command line, waits for the event, then finds the window by its process id among the parent's
 * children. The destructor asks the window to close and waits for the process to end.
 */
#include "browser_window.hpp"

#include <string>

#include "call_log.hpp"

namespace fake_webview2 {
namespace {

constexpr DWORD start_timeout_ms = 30000;

// The browser process sits beside this library, as the runtime's executables sit in its folder.
std::wstring browser_process_path() {
  HMODULE module = nullptr;
  // Looking up the address of a function in here gives this library's module, not the host
  // program's, and the unchanged count leaves no reference to free.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&browser_process_path), &module);
  wchar_t path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH * 4);
  std::wstring folder(path, length);
  // Keeps the last backslash; with none, npos + 1 wraps to 0 and only the bare file name remains.
  folder.resize(folder.find_last_of(L'\\') + 1);
  return folder + L"stand_in_browser_process.exe";
}

struct Search {
  DWORD process_id;
  HWND found;
};

BOOL CALLBACK find_child_of(HWND window, LPARAM search) {
  auto* wanted = reinterpret_cast<Search*>(search);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // TRUE goes on to the next window, so other processes' children are passed over; FALSE below
  // stops at the first match.
  if (owner != wanted->process_id) return TRUE;
  wanted->found = window;
  return FALSE;
}

// Waits for `event`, running the messages other threads send to this one (creating a child window
// under one of ours sends to our thread), but no posted message: nothing of our side runs meanwhile.
bool wait_sending(HANDLE event, DWORD timeout_ms) {
  // A fixed deadline keeps a stream of sent messages from stretching the wait: after 10000 of
  // 30000 ms, the next wait gets 20000.
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    const DWORD waited = MsgWaitForMultipleObjects(1, &event, FALSE, static_cast<DWORD>(deadline - now), QS_SENDMESSAGE);
    if (waited == WAIT_OBJECT_0) return true;
    if (waited != WAIT_OBJECT_0 + 1) return false;
    MSG message;
    // Peeking is what delivers the pending sent messages; without it the helper's window creation
    // could block on this thread until the timeout.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

}  // namespace

BrowserWindow::~BrowserWindow() {
  if (window_ != nullptr && IsWindow(window_)) PostMessageW(window_, WM_CLOSE, 0, 0);
  if (process_ != nullptr) {
    // A process whose window was never found got no WM_CLOSE, so it is ended by force if it still
    // runs after five seconds.
    if (WaitForSingleObject(process_, 5000) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
    CloseHandle(process_);
  }
}

void BrowserWindow::start(HWND parent) {
  if (started_ || parent == nullptr) return;
  // Set before anything can fail, so a failed start is not tried again.
  started_ = true;
  JsonObject line = observation("StandInBrowserWindow");
  line.add("event", "started");
  const std::wstring event_name = L"TalvenorStandInBrowserWindow-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(reinterpret_cast<UINT_PTR>(parent));
  const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, event_name.c_str());
  std::wstring command = L"\"" + browser_process_path() + L"\" " +
                         std::to_wstring(reinterpret_cast<UINT_PTR>(parent)) + L" " + event_name;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // CreateProcessW may write into the command line, hence the mutable buffer of a std::wstring.
  const BOOL created = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info);
  line.add_bool("process_started", created);
  if (created) {
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    const bool came = ready != nullptr && wait_sending(ready, start_timeout_ms);
    Search search{info.dwProcessId, nullptr};
    // The helper sets the event even when it could not create its window, so the search may find
    // nothing and window_ stays null.
    if (came) EnumChildWindows(parent, find_child_of, reinterpret_cast<LPARAM>(&search));
    window_ = search.found;
    line.add("process_id", static_cast<long>(info.dwProcessId));
  }
  if (ready != nullptr) CloseHandle(ready);
  line.add_object("window", window_);
  write_line(line);
}

}  // namespace fake_webview2
