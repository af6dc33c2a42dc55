/*
 * Runs functions later on a thread through its message loop, so that thread must dispatch
 * messages. Immediate work is boxed on the heap and posted to a hidden message-only window, whose
 * procedure runs it. Delayed work waits in a map under its timer's id until the timer fires. A
 * false result means the work was not queued and will not run.
 */
#include "post_to_thread.hpp"

#include <windows.h>

#include <map>
#include <memory>

namespace fake_webview2 {
namespace {

constexpr UINT run_posted_work = WM_APP + 0x2f1;
constexpr wchar_t window_class[] = L"TalvenorFakeWebView2Completion";

LRESULT CALLBACK completion_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

HINSTANCE this_module() {
  HMODULE module = nullptr;
  // Looks up the module by an address inside it, which also works in a DLL; the reference count is
  // untouched, so nothing has to be released.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&completion_window_proc), &module);
  return module;
}

LRESULT CALLBACK completion_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == run_posted_work) {
    const std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lparam));
    (*work)();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

bool register_class() {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = completion_window_proc;
  cls.hInstance = this_module();
  cls.lpszClassName = window_class;
  // A class that is already registered counts as success.
  return RegisterClassExW(&cls) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// One hidden window per thread that calls us, created on first use; it lives as long as the thread.
HWND calling_thread_window() {
  static const bool registered = register_class();
  thread_local HWND window = nullptr;
  if (registered && (window == nullptr || !IsWindow(window))) {
    window = CreateWindowExW(0, window_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, this_module(), nullptr);
  }
  return window;
}

}  // namespace

namespace {

bool post_to_window(HWND window, std::function<void()> work) {
  if (window == nullptr) return false;
  auto boxed = std::make_unique<std::function<void()>>(std::move(work));
  // If posting fails, `boxed` still owns the work and frees it.
  if (!PostMessageW(window, run_posted_work, 0, reinterpret_cast<LPARAM>(boxed.get()))) return false;
  boxed.release();  // owned by the message now; completion_window_proc frees it
  return true;
}

}  // namespace

bool post_to_calling_thread(std::function<void()> work) { return post_to_window(calling_thread_window(), std::move(work)); }

std::function<bool(std::function<void()>)> post_from_any_thread() {
  // Taken here, not in the lambda: work runs on the thread that made the poster, whichever thread
  // calls it.
  const HWND window = calling_thread_window();
  return [window](std::function<void()> work) { return post_to_window(window, std::move(work)); };
}

}  // namespace fake_webview2

namespace fake_webview2 {
namespace {

std::map<UINT_PTR, std::function<void()>>& delayed_work() {
  static std::map<UINT_PTR, std::function<void()>> work;
  return work;
}

void CALLBACK run_delayed(HWND, UINT, UINT_PTR timer, DWORD) {
  // Timers repeat until killed.
  KillTimer(nullptr, timer);
  auto& all = delayed_work();
  const auto found = all.find(timer);
  if (found == all.end()) return;
  // Moved out and erased before the call, so the work may itself schedule more.
  const std::function<void()> work = std::move(found->second);
  all.erase(found);
  work();
}

}  // namespace

bool run_later_on_calling_thread(unsigned delay_ms, std::function<void()> work) {
  // Without a window the system picks the id; the callback needs a later message dispatch, so the
  // entry below is stored first.
  const UINT_PTR timer = SetTimer(nullptr, 0, delay_ms, &run_delayed);
  if (timer == 0) return false;
  delayed_work()[timer] = std::move(work);
  return true;
}

}  // namespace fake_webview2
