/*
 * Draws a plain child window where the page would be and records the keys that reach it. The
 * window's own text is the state that gets painted: show_address rewrites it and invalidates the
 * window, and the next WM_PAINT reads it back. The surface and the optional later window share one
 * window class and procedure, while the key list is shared by all surfaces. If the class or the
 * window cannot be made, window_ stays null and the methods that use the window check for that.
 */
#include "surface.hpp"

#include <iterator>
#include <vector>

#include "call_log.hpp"

namespace fake_webview2 {
namespace {

// The class the runtime's hosting window has (WebView2Feedback #5540, #278).
constexpr wchar_t window_class[] = L"Chrome_WidgetWin_0";
// Both the initial window text and the prefix of every address shown; the line break puts the
// address on a line of its own.
constexpr wchar_t caption[] = L"Talvenor test stand-in for the WebView2 runtime: no page is rendered.\r\nAddress: ";

std::vector<unsigned> key_downs;

LRESULT CALLBACK surface_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The page's keyboard: what reaches the surface reaches the page. It gets keys only while it has
  // the keyboard focus, which it takes through MoveFocus alone (a click on the page is not modelled).
  if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
    // Returning 0 below keeps the key from DefWindowProcW, so system keys such as Alt+F4 get no
    // default handling from this window.
    key_downs.push_back(static_cast<unsigned>(wparam));
    JsonObject line = observation("PageKeyDown");
    line.add("virtual_key", static_cast<unsigned>(wparam));
    write_line(line);
    return 0;
  }
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    const HBRUSH background = CreateSolidBrush(RGB(0xF4, 0xF1, 0xE8));
    FillRect(dc, &client, background);
    DeleteObject(background);
    wchar_t text[2048];
    // Text beyond 2047 characters is cut off, as the buffer also holds the terminator.
    GetWindowTextW(window, text, static_cast<int>(std::size(text)));
    SetBkMode(dc, TRANSPARENT);
    InflateRect(&client, -16, -16);
    // DT_NOPREFIX keeps each & of an address visible instead of turning it into an underline.
    DrawTextW(dc, text, -1, &client, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HINSTANCE this_module() {
  HMODULE module = nullptr;
  // Finds the module that contains this code, which may be a DLL rather than the program's
  // executable. The reference count is left unchanged, so there is nothing to free.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&surface_window_proc), &module);
  return module;
}

bool register_class() {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = surface_window_proc;
  cls.hInstance = this_module();
  cls.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  cls.lpszClassName = window_class;
  // A class already registered under this name for the module counts as success.
  return RegisterClassExW(&cls) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

void register_own_drop_target(HWND window, const char* name, const BOOL* allow_external_drop, IUnknown*& target);
void revoke_own_drop_target(HWND window, IUnknown*& target);

Surface::Surface(HWND parent) {
  // Registration is tried once per process and its outcome kept, so after a failure no later
  // Surface makes a window either.
  static const bool registered = register_class();
  if (!registered) return;
  // Visible and empty until the first bounds arrive, as the runtime's own child window starts.
  window_ = CreateWindowExW(0, window_class, caption, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                            nullptr, this_module(), nullptr);
  // The drop target gets the address of the flag, not its value; Surface cannot be copied, so that
  // address holds until the object is destroyed.
  if (window_ != nullptr) register_own_drop_target(window_, "page", &allow_external_drop_, own_target_);
}

Surface::~Surface() {
  // The later window goes first, because destroying its parent would destroy it before its drop
  // target was revoked. IsWindow skips windows that already went with their own parent.
  if (later_ != nullptr && IsWindow(later_)) {
    revoke_own_drop_target(later_, later_target_);
    DestroyWindow(later_);
  }
  if (window_ != nullptr && IsWindow(window_)) {
    revoke_own_drop_target(window_, own_target_);
    DestroyWindow(window_);
  }
}

void Surface::navigated() {
  if (window_ != nullptr) browser_.start(window_);
}

JsonObject Surface::add_later_window() {
  JsonObject made;
  // At most one later window exists per surface; a second request reports created as false.
  if (window_ == nullptr || later_ != nullptr) {
    made.add_bool("created", FALSE);
    return made;
  }
  RECT area{};
  GetClientRect(window_, &area);
  const LONG width = area.right - area.left;
  const LONG height = area.bottom - area.top;
  // Clear of the middle, which stays the surface's.
  const LONG left = width * 5 / 8;
  // For an 800 by 600 surface the window starts at (500, 375) and measures 300 by 225, so the
  // middle at (400, 300) stays uncovered.
  const LONG top = height * 5 / 8;
  later_ = CreateWindowExW(WS_EX_NOPARENTNOTIFY, window_class, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, left, top,
                           width - left, height - top, window_, nullptr, this_module(), nullptr);
  made.add_bool("created", later_ != nullptr ? TRUE : FALSE);
  if (later_ != nullptr) register_own_drop_target(later_, "later", &allow_external_drop_, later_target_);
  return made;
}

void Surface::set_bounds(const RECT& bounds) {
  if (window_ == nullptr) return;
  SetWindowPos(window_, nullptr, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void Surface::set_visible(bool visible) {
  if (window_ != nullptr) ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE);
  // ShowWindow runs on every call, but the observation is written only when the visibility
  // changes.
  if (visible == page_visible_) return;
  page_visible_ = visible;
  JsonObject line = observation("PageVisibility");
  line.add("visibilityState", visibility_state());
  write_line(line);
}

const char* Surface::visibility_state() const { return page_visible_ ? "visible" : "hidden"; }

const std::vector<unsigned>& page_key_downs() { return key_downs; }

void Surface::show_address(std::wstring_view address) {
  if (window_ == nullptr) return;
  // Starting from the caption each time replaces the previous address instead of appending to it.
  std::wstring text = caption;
  text += address;
  SetWindowTextW(window_, text.c_str());
  InvalidateRect(window_, nullptr, TRUE);
}

void Surface::set_parent(HWND parent) {
  if (window_ != nullptr) SetParent(window_, parent);
}

}  // namespace fake_webview2
