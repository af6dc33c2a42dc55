/*
 * Puts watched functions in the executable's import slots for three user32 calls; they log, alter
 * or refuse a call and otherwise hand it to the saved real function. An environment variable
 * decides whether anything is patched and whether the refusing mode is on. In that mode one flag
 * links the three functions: sending input sets it, asking for the foreground clears it, and
 * showing a window only reads it.
 */
#include "foreground_watch.hpp"

#include <windows.h>

#include <cstring>
#include <string>

#include "call_log.hpp"
#include "import_patch.hpp"

namespace fake_webview2 {
namespace {

using SetForegroundWindowFunction = BOOL(WINAPI*)(HWND);
using SendInputFunction = UINT(WINAPI*)(UINT, LPINPUT, int);
using ShowWindowFunction = BOOL(WINAPI*)(HWND, int);

SetForegroundWindowFunction real_set_foreground_window = nullptr;
SendInputFunction real_send_input = nullptr;
ShowWindowFunction real_show_window = nullptr;
bool refuse = false;
bool input_since_refusal = false;

BOOL WINAPI watched_set_foreground_window(HWND window) {
  JsonObject line = observation("SetForegroundWindow");
  line.add_object("hWnd", window);
  BOOL result = FALSE;
  // In refusing mode a first call returns FALSE without reaching Windows. After a SendInput the
  // next call goes through, but it clears the flag as well, so a further call without new input is
  // refused again.
  if (refuse && !input_since_refusal) {
    line.add("refused", true);
  } else {
    result = real_set_foreground_window(window);
  }
  input_since_refusal = false;
  line.add_bool("returned", result);
  write_line(line);
  return result;
}

UINT WINAPI watched_send_input(UINT count, LPINPUT inputs, int size) {
  JsonObject line = observation("SendInput");
  line.add("cInputs", count).add("cbSize", size).add("sizeof_INPUT", static_cast<int>(sizeof(INPUT)));
  // The entries are read only when the caller's size equals ours, since indexing steps by
  // sizeof(INPUT); the call itself is passed on with whatever the caller gave.
  for (UINT i = 0; i < count && inputs != nullptr && size == static_cast<int>(sizeof(INPUT)); ++i) {
    JsonObject input;
    input.add("type", static_cast<std::uint64_t>(inputs[i].type));
    if (inputs[i].type == INPUT_KEYBOARD) {
      input.add("wVk", static_cast<unsigned>(inputs[i].ki.wVk))
          .add("wScan", static_cast<unsigned>(inputs[i].ki.wScan))
          .add("dwFlags", static_cast<std::uint64_t>(inputs[i].ki.dwFlags));
    }
    line.add("input" + std::to_string(i), input);
  }
  line.add("MapVirtualKeyW_VK_MENU", static_cast<std::uint64_t>(MapVirtualKeyW(VK_MENU, MAPVK_VK_TO_VSC)));
  const UINT sent = real_send_input(count, inputs, size);
  input_since_refusal = true;
  line.add("returned", sent);
  write_line(line);
  return sent;
}

// Without the right to take the foreground, showing a window does not activate it.
BOOL WINAPI watched_show_window(HWND window, int command) {
  if (!input_since_refusal) {
    if (command == SW_SHOW) command = SW_SHOWNA;
    if (command == SW_SHOWNORMAL) command = SW_SHOWNOACTIVATE;
  }
  return real_show_window(window, command);
}

}  // namespace

void watch_foreground_calls() {
  wchar_t value[16] = {};
  if (GetEnvironmentVariableW(L"TALVENOR_FAKE_WEBVIEW2_WATCH_FOREGROUND", value, 16) == 0) return;
  // Patching twice would make patch_import return our own watched function as the real one, and it
  // would then call itself without end. The pointer serves as the mark of an earlier run.
  if (real_set_foreground_window != nullptr) return;
  refuse = std::wcscmp(value, L"refuse") == 0;
  real_set_foreground_window = reinterpret_cast<SetForegroundWindowFunction>(
      patch_import("user32.dll", "SetForegroundWindow", reinterpret_cast<void*>(&watched_set_foreground_window)));
  real_send_input =
      reinterpret_cast<SendInputFunction>(patch_import("user32.dll", "SendInput", reinterpret_cast<void*>(&watched_send_input)));
  if (refuse) {
    real_show_window =
        reinterpret_cast<ShowWindowFunction>(patch_import("user32.dll", "ShowWindow", reinterpret_cast<void*>(&watched_show_window)));
  }
  // Logged before the fallbacks below fill the null pointers, because until then a null still
  // means that the executable does not import the function.
  JsonObject line = observation("ForegroundWatch");
  line.add("SetForegroundWindow_imported", real_set_foreground_window != nullptr)
      .add("SendInput_imported", real_send_input != nullptr)
      .add("refuse", refuse);
  write_line(line);
  // A function the executable does not import cannot be called through its imports: keep the real
  // ones at hand all the same, so that nothing breaks.
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (real_set_foreground_window == nullptr) {
    real_set_foreground_window =
        reinterpret_cast<SetForegroundWindowFunction>(reinterpret_cast<void*>(GetProcAddress(user32, "SetForegroundWindow")));
  }
  if (real_send_input == nullptr) {
    real_send_input = reinterpret_cast<SendInputFunction>(reinterpret_cast<void*>(GetProcAddress(user32, "SendInput")));
  }
}

}  // namespace fake_webview2
