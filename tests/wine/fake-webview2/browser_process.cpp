// The stand-in's browser process: a program of its own that puts a child window under a window of our
// process, as the runtime's browser process puts its render window under the host window. Being in
// another process, the window takes no drop target of ours (RegisterDragDrop answers
// DRAGDROP_E_INVALIDHWND there); it has the runtime's own, which takes external drops unless the
// controller's AllowExternalDrop is FALSE.
//
//   stand_in_browser_process.exe <parent window, decimal> <name of the event set once the window exists>
//
// The window takes its drop target once the page can be dragged onto (browser_window_take_drops), and
// the controller tells it the setting with browser_window_allow_external_drop (wParam TRUE or FALSE).
// The process ends when the window goes (its parent destroyed, or WM_CLOSE).
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <atomic>
#include <cstdlib>
#include <cwchar>

#include "browser_window.hpp"
#include "call_log.hpp"

namespace {

using namespace fake_webview2;

constexpr wchar_t window_class[] = L"TalvenorStandInBrowserWindow";
BOOL allow_external_drop = TRUE;  // the runtime's documented default

const char* call_of(int index) {
  static const char* const names[] = {"DragEnter", "DragOver", "DragLeave", "Drop"};
  return names[index];
}

// The runtime's drop target on its render window: what it would hand to the page.
class PageDropTarget final : public IDropTarget {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
      *out = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override { return seen(0, effect); }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override { return seen(1, effect); }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return seen(2, nullptr); }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override { return seen(3, effect); }

 private:
  // Allowed, the page takes what is dropped (the copy effect); refused, nothing (no effect).
  HRESULT seen(int call, DWORD* effect) {
    JsonObject line = observation("StandInBrowserDropTarget");
    line.add("call", call_of(call)).add_bool("allow_external_drop", allow_external_drop);
    if (effect != nullptr) {
      *effect = allow_external_drop ? (*effect & DROPEFFECT_COPY) : DROPEFFECT_NONE;
      line.add("effect", static_cast<long>(*effect));
    }
    if (call == 3) line.add("page_received_drop", allow_external_drop != FALSE);
    write_line(line);
    return S_OK;
  }
  std::atomic<ULONG> references_{1};
};

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case browser_window_take_drops: {
      if (GetPropW(window, L"TalvenorStandInDropTarget") != nullptr) return 0;
      auto* target = new PageDropTarget();
      const HRESULT registered = RegisterDragDrop(window, target);
      target->Release();
      if (SUCCEEDED(registered)) SetPropW(window, L"TalvenorStandInDropTarget", reinterpret_cast<HANDLE>(1));
      JsonObject line = observation("StandInBrowserWindow");
      line.add("event", "own_drop_target").add_hresult("hr", registered);
      write_line(line);
      return 0;
    }
    case browser_window_allow_external_drop: {
      allow_external_drop = wparam != 0 ? TRUE : FALSE;
      JsonObject line = observation("StandInBrowserWindow");
      line.add("event", "allow_external_drop").add_bool("allow_external_drop", allow_external_drop);
      write_line(line);
      return 0;
    }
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
      if (RemovePropW(window, L"TalvenorStandInDropTarget") != nullptr) RevokeDragDrop(window);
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
  if (OleInitialize(nullptr) != S_OK) return 3;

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
  OleUninitialize();
  return 0;
}
