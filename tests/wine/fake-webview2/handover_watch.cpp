/*
 * Subclasses one window to log the WM_COPYDATA messages it receives. watch_handover_window finds
 * the window by the class and title given in the environment, logs its facts and swaps in
 * watching_procedure, which hands every message on to the saved procedure. remember_host_top_level
 * can be called before or after that; the window it stored last is the one whose state is logged
 * around a message.
 */
#include "handover_watch.hpp"

#include <string>

#include "call_log.hpp"

namespace fake_webview2 {
namespace {

WNDPROC original_procedure = nullptr;
HWND host_top_level = nullptr;

std::wstring environment_value(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  // The first call counts the terminating null, the second does not: for the value abc they return
  // 4 and 3, and the resize drops the extra character.
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

std::string hex(const void* data, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    // High half first: the byte 0x2f gives 2 and then f.
    text.push_back(digits[bytes[i] >> 4]);
    text.push_back(digits[bytes[i] & 15]);
  }
  return text;
}

JsonObject window_state(HWND window) {
  JsonObject state;
  // A window that was never remembered or is already destroyed is reported with exists=false and
  // no other field.
  if (window == nullptr || !IsWindow(window)) {
    state.add("exists", false);
    return state;
  }
  state.add("exists", true)
      .add_bool("visible", IsWindowVisible(window))
      .add_bool("iconic", IsIconic(window))
      .add_bool("zoomed", IsZoomed(window))
      .add("foreground", GetForegroundWindow() == window);
  return state;
}

LRESULT CALLBACK watching_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_COPYDATA) return CallWindowProcW(original_procedure, window, message, wparam, lparam);
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
  JsonObject line = observation("LaunchMessage");
  line.add("wParam", static_cast<std::uint64_t>(wparam));
  if (data != nullptr) {
    line.add("dwData", static_cast<std::uint64_t>(data->dwData)).add("cbData", static_cast<std::uint64_t>(data->cbData));
    line.add_object("lpData", data->lpData);
    // Written out before the original procedure runs, so the log shows the payload as it arrived.
    if (data->lpData != nullptr) line.add("payload_hex", hex(data->lpData, data->cbData));
  }
  line.add("main_window_before", window_state(host_top_level));
  // The main window is sampled on both sides of this call, so a difference in the two states shows
  // what changed while the message was handled.
  const LRESULT result = CallWindowProcW(original_procedure, window, message, wparam, lparam);
  line.add("result", static_cast<std::int64_t>(result));
  line.add("main_window_after", window_state(host_top_level));
  write_line(line);
  return result;
}

}  // namespace

void remember_host_top_level(HWND window) { host_top_level = window; }

void watch_handover_window() {
  const std::wstring class_name = environment_value(L"TALVENOR_FAKE_WEBVIEW2_HANDOVER_CLASS");
  const std::wstring title = environment_value(L"TALVENOR_FAKE_WEBVIEW2_HANDOVER_TITLE");
  // Watching twice would save watching_procedure as the original, and it would then call itself
  // without end. When no window is found the pointer stays null, so a later call searches and logs
  // again.
  if (class_name.empty() || original_procedure != nullptr) return;

  JsonObject line = observation("HandoverWindow");
  const HWND window = FindWindowW(class_name.c_str(), title.c_str());
  line.add("found", window != nullptr);
  if (window == nullptr) {
    write_line(line);
    return;
  }
  DWORD process = 0;
  const DWORD thread = GetWindowThreadProcessId(window, &process);
  line.add("owned_by_this_process", process == GetCurrentProcessId())
      .add("owned_by_this_thread", thread == GetCurrentThreadId());

  const HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSEXW registration{};
  registration.cbSize = sizeof registration;
  JsonObject facts;
  const BOOL registered = GetClassInfoExW(module, class_name.c_str(), &registration);
  facts.add_bool("registered_for_the_executable", registered);
  // The structure is filled only when the lookup succeeds; otherwise the flag above is the one
  // class fact logged.
  if (registered) {
    facts.add("style", static_cast<std::uint64_t>(registration.style))
        .add("cbClsExtra", registration.cbClsExtra)
        .add("cbWndExtra", registration.cbWndExtra)
        .add_object("hIcon", registration.hIcon)
        .add_object("hCursor", registration.hCursor)
        .add_object("hbrBackground", registration.hbrBackground)
        .add_object("lpszMenuName", registration.lpszMenuName)
        .add_object("hIconSm", registration.hIconSm);
  }
  line.add("class", facts);
  line.add("window_hInstance_is_the_executable",
           reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)) == module);
  // The DWORD cast keeps the low 32 bits, so a style with the top bit set, such as WS_POPUP
  // (0x80000000), is logged as 2147483648 and not as a sign-extended 64-bit number.
  line.add("style", static_cast<std::uint64_t>(static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE))))
      .add("ex_style", static_cast<std::uint64_t>(static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE))));
  RECT rect{};
  GetWindowRect(window, &rect);
  line.add("window_rect", rect);
  line.add("SM_CXMINTRACK", GetSystemMetrics(SM_CXMINTRACK)).add("SM_CYMINTRACK", GetSystemMetrics(SM_CYMINTRACK));
  // GetParent returns the owner for an owned popup. A window whose real parent is the desktop is
  // therefore logged with a null parent, and its owner appears in its own field.
  line.add_object("parent", GetAncestor(window, GA_PARENT) == GetDesktopWindow() ? nullptr : GetParent(window));
  line.add_object("owner", GetWindow(window, GW_OWNER));
  line.add_bool("visible", IsWindowVisible(window));
  write_line(line);

  original_procedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&watching_procedure)));
}

}  // namespace fake_webview2
