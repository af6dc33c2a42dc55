// The stand-in's browser process: a program of its own that puts a child window under a window of our
// process, as the runtime's browser process puts its render window (Chrome_RenderWidgetHostHWND) under
// the hosting window. Like that render window it has no OLE drop target of its own: a drag over it
// goes to the drop target of the nearest window above it that has one, the hosting window's.
//
//   stand_in_browser_process.exe <parent window, decimal> <name of the event set once the window exists>
//
// The process ends when the window goes (its parent destroyed, or WM_CLOSE).
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <cwchar>

#include "browser_window.hpp"
#include "call_log.hpp"

namespace {

using namespace fake_webview2;

constexpr wchar_t window_class[] = L"Chrome_RenderWidgetHostHWND";

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_TIMER:
      // A parent in another process may go without our window hearing of it first.
      if (!IsWindow(GetParent(window))) DestroyWindow(window);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(window, &paint);
      RECT client;
      GetClientRect(window, &client);
      const HBRUSH background = CreateSolidBrush(RGB(0xD8, 0xE4, 0xF0));
      FillRect(dc, &client, background);
      DeleteObject(background);
      SetBkMode(dc, TRANSPARENT);
      DrawTextW(dc, L"Stand-in browser process window", -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count < 3) return 2;
  const HWND parent = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoull(arguments[1], nullptr, 10)));
  const HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, arguments[2]);
  LocalFree(arguments);

  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = window_proc;
  cls.hInstance = instance;
  cls.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  cls.lpszClassName = window_class;
  RegisterClassExW(&cls);

  RECT area{};
  GetClientRect(parent, &area);
  const RECT place = browser_window_place(area);
  const HWND window = CreateWindowExW(0, window_class, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, place.left, place.top,
                                      place.right - place.left, place.bottom - place.top, parent, nullptr, instance, nullptr);
  JsonObject created = observation("StandInBrowserWindow");
  created.add("event", "created").add_object("window", window).add("process_id", static_cast<long>(GetCurrentProcessId()));
  if (window != nullptr) SetTimer(window, 1, 250, nullptr);
  write_line(created);
  if (ready != nullptr) {
    SetEvent(ready);
    CloseHandle(ready);
  }
  if (window == nullptr) return 4;

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
