// The window is created hidden at the system's default position, so that the DPI of the monitor it
// lands on is known before its size is set; it is shown once its web view has started loading.
#include "native_window.hpp"

#include <dwmapi.h>

#include "app_theme.hpp"
#include "close/page_leave.hpp"
#include "window_icon.hpp"
#include "dpi.hpp"
#include "webview2/user_data_folder.hpp"
#include "wide_string.hpp"

namespace platform::win32 {
namespace {

constexpr wchar_t window_class_name[] = L"PlatformWindow";
// DWMWA_USE_IMMERSIVE_DARK_MODE (Windows 10 20H1 and later; ignored elsewhere).
constexpr DWORD use_immersive_dark_mode = 20;

bool register_window_class(WNDPROC procedure) {
  static const bool registered = [procedure] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = window_class_name;
    return RegisterClassExW(&window_class) != 0;
  }();
  return registered;
}

}  // namespace

Win32Window::Win32Window(const detail::NativeWindowSpec& spec, detail::WindowEvents& events)
    : events_(events),
      label_(spec.settings.label),
      min_inner_size_(spec.settings.min_inner_size),
      max_inner_size_(spec.settings.max_inner_size) {
  flags_.resizable = spec.settings.resizable;
  flags_.maximized = spec.settings.maximized;
}

Result<std::unique_ptr<detail::NativeWindow>> Win32Window::create(const detail::NativeWindowSpec& spec,
                                                                   detail::WindowEvents& events,
                                                                   const WebViewEnvironment& environment) {
  Result<std::optional<std::wstring>> data_folder = prepare_user_data_folder(environment.identifier);
  if (!data_folder) return data_folder.error();
  if (!register_window_class(window_procedure)) {
    return Error("failed to register the window class (error " + std::to_string(GetLastError()) + ")");
  }

  std::unique_ptr<Win32Window> self(new Win32Window(spec, events));
  const std::wstring title = to_wide(spec.settings.title);
  CreateWindowExW(self->ex_style(), window_class_name, title.c_str(), self->style(), CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), self.get());
  if (self->window_ == nullptr) {
    return Error("failed to create the window (error " + std::to_string(GetLastError()) + ")");
  }

  // The client area in logical pixels times the scale of the monitor the default position chose.
  const LogicalSize& inner = spec.settings.inner_size;
  const SIZE outer = window_size_for_client(to_physical(inner.width, self->dpi_), to_physical(inner.height, self->dpi_),
                                            self->style(), self->ex_style(), self->dpi_);
  SetWindowPos(self->window_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  if (spec.icon != nullptr) {
    self->icon_ = make_window_icon(*spec.icon);
    if (self->icon_) {
      SendMessageW(self->window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(self->icon_.get()));
      SendMessageW(self->window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(self->icon_.get()));
    }
  }
  self->apply_frame_theme();

  WebViewOptions options;
  options.address = spec.address;
  options.label = spec.settings.label;
  options.events = &events;
  options.user_data_folder = std::move(data_folder.value());
  options.runtime_present = environment.runtime_present;
  Win32Window* window = self.get();  // owns the web view, so outlives it
  options.full_screen_changed = [window](bool full_screen) { window->set_full_screen(full_screen); };
  Result<std::unique_ptr<WebView>> webview = WebView::create(self->window_, options, environment.apartment);
  if (!webview) return webview.error();
  self->webview_ = std::move(webview.value());

  if (spec.settings.visible) (void)self->show();
  if (spec.settings.visible && spec.settings.focused) self->focus_on_creation();
  return std::unique_ptr<detail::NativeWindow>(std::move(self));
}

void Win32Window::apply_frame_theme() {
  const BOOL dark = apps_use_dark_theme() ? TRUE : FALSE;
  (void)DwmSetWindowAttribute(window_, use_immersive_dark_mode, &dark, sizeof dark);
}

// The Windows app theme changed: the frame and the page's colour scheme follow it.
void Win32Window::theme_changed() {
  apply_frame_theme();
  if (webview_) webview_->theme_changed();
}

Win32Window::~Win32Window() {
  webview_.reset();
  if (window_ != nullptr) {
    // Our own teardown, not the user's close: the core is not told.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
    window_ = nullptr;
  }
}

DWORD Win32Window::style() const {
  if (flags_.full_screen) return WS_POPUP | WS_CLIPCHILDREN;
  DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  if (!flags_.resizable) style &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
  return style;
}

DWORD Win32Window::ex_style() const { return flags_.full_screen ? WS_EX_APPWINDOW : WS_EX_APPWINDOW | WS_EX_WINDOWEDGE; }

// The visible, maximized and minimized bits stay as ShowWindow left them: written here they would
// mark the window shown without showing it.
void Win32Window::apply_styles() {
  constexpr DWORD state_bits = WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE;
  const DWORD current = static_cast<DWORD>(GetWindowLongW(window_, GWL_STYLE));
  SetWindowLongW(window_, GWL_STYLE, static_cast<LONG>((current & state_bits) | style()));
  SetWindowLongW(window_, GWL_EXSTYLE, static_cast<LONG>(ex_style()));
  SetWindowPos(window_, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Window::fill_min_max(MINMAXINFO& info) const {
  if (min_inner_size_) {
    const SIZE size = window_size_for_client(to_physical(min_inner_size_->width, dpi_),
                                             to_physical(min_inner_size_->height, dpi_), style(), ex_style(), dpi_);
    info.ptMinTrackSize = POINT{size.cx, size.cy};
  }
  if (max_inner_size_) {
    const SIZE size = window_size_for_client(to_physical(max_inner_size_->width, dpi_),
                                             to_physical(max_inner_size_->height, dpi_), style(), ex_style(), dpi_);
    info.ptMaxTrackSize = POINT{size.cx, size.cy};
  }
}

LRESULT CALLBACK Win32Window::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
    self->dpi_ = dpi_for_window(window);
  }
  // Messages before WM_NCCREATE (WM_GETMINMAXINFO among them) and after our teardown find no window.
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return self->handle(message, wparam, lparam);
}

LRESULT Win32Window::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETMINMAXINFO:
      fill_min_max(*reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    case WM_DPICHANGED: {
      dpi_ = HIWORD(wparam);
      const RECT& suggested = *reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE:
      if (wparam == SIZE_MINIMIZED) {
        flags_.minimized = true;
        page_visible(false);
      } else {
        flags_.minimized = false;
        flags_.maximized = wparam == SIZE_MAXIMIZED;
        if (webview_) webview_->resize(LOWORD(lparam), HIWORD(lparam));
        page_visible(IsWindowVisible(window_) != FALSE);
      }
      return 0;
    case WM_ACTIVATE:
      // Activated again (a click, Alt+Tab, a second launch): DefWindowProc gives the keyboard focus to
      // this window, which has no use for it; the page is where the player types.
      DefWindowProcW(window_, message, wparam, lparam);
      if (LOWORD(wparam) != WA_INACTIVE && HIWORD(wparam) == 0 && webview_) webview_->move_focus();
      return 0;
    case WM_SETFOCUS:
      if (webview_) webview_->move_focus();
      return 0;
    case WM_MOVE:
      if (webview_) webview_->parent_moved();
      return 0;
    case WM_SETTINGCHANGE:
      if (lparam != 0 && lstrcmpW(reinterpret_cast<LPCWSTR>(lparam), L"ImmersiveColorSet") == 0) theme_changed();
      return DefWindowProcW(window_, message, wparam, lparam);
    case WM_SHOWWINDOW:
      // A ShowWindow call, ours or another program's: the tracked flag follows, so that a later
      // show request knows the window is hidden.
      if (lparam == 0) flags_.visible = wparam != FALSE;
      // Sent before the change: the window is about to be shown or hidden.
      page_visible(wparam != FALSE && IsIconic(window_) == FALSE);
      return DefWindowProcW(window_, message, wparam, lparam);
    case WM_WINDOWPOSCHANGED:
      window_position_changed(*reinterpret_cast<const WINDOWPOS*>(lparam));
      // DefWindowProc sends WM_SIZE and WM_MOVE from it.
      return DefWindowProcW(window_, message, wparam, lparam);
    case WM_CLOSE:
      begin_close();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;  // nothing to ask the user: the page's own save runs at WM_ENDSESSION
    case WM_ENDSESSION:
      if (wparam != FALSE) end_session(window_);  // may delete this
      return 0;
    case WM_DESTROY:
      destroyed();  // may delete this
      return 0;
    default:
      return DefWindowProcW(window_, message, wparam, lparam);
  }
}

// The close button, Alt+F4, the task bar's close: the window disappears at once, and goes once its page
// has left as a closed tab's page leaves (see WebView::leave_page).
void Win32Window::begin_close() {
  if (closing_ || window_ == nullptr) return;
  closing_ = true;
  if (!webview_) {
    DestroyWindow(window_);  // may delete this
    return;
  }
  ShowWindow(window_, SW_HIDE);
  flags_.visible = false;
  const HWND window = window_;
  webview_->leave_page([window] { DestroyWindow(window); });
}

// The session ends: the process may be ended as soon as this message has been answered, so the close
// cannot continue from the loop. Here alone the thread's messages are pumped until the window is gone,
// bounded by the page's limit and a second more; a quit posted meanwhile is posted again for the loop.
void Win32Window::end_session(HWND window) {
  if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA))) self->begin_close();
  // Counted once the window is hidden, which is where the page's own time starts.
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(detail::page_leave_limit.count()) + 1000;
  std::optional<int> quit_code;
  while (IsWindow(window) && !quit_code) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) break;
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(deadline - now), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit_code = static_cast<int>(message.wParam);
        break;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  if (IsWindow(window)) DestroyWindow(window);
  if (quit_code) PostQuitMessage(*quit_code);
}

void Win32Window::destroyed() {
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  window_ = nullptr;
  flags_.visible = false;
  webview_.reset();
  // The core drops this object in the call: nothing of it may be used afterwards.
  detail::WindowEvents& events = events_;
  const std::string label = label_;
  events.window_destroyed(label);
}

Status Win32Window::show() {
  if (window_ == nullptr) return Error("the window is gone");
  if (closing_) return Error("the window is closing");
  if (flags_.visible) return {};
  flags_.visible = true;
  if (flags_.maximized) ShowWindow(window_, SW_SHOWMAXIMIZED);
  apply_styles();
  ShowWindow(window_, SW_SHOW);
  return {};
}

Status Win32Window::hide() {
  if (window_ == nullptr) return Error("the window is gone");
  if (!flags_.visible) return {};
  flags_.visible = false;
  ShowWindow(window_, SW_HIDE);
  return {};
}

void Win32Window::page_visible(bool visible) {
  if (webview_) webview_->set_visible(visible);
}

// WM_SHOWWINDOW is not sent for every way of showing a window (none for SetWindowPos, none for
// ShowWindow with SW_SHOWNORMAL); WM_WINDOWPOSCHANGED comes for each change of visibility, and for
// minimising and restoring. Other moves leave the page as it is.
void Win32Window::window_position_changed(const WINDOWPOS& position) {
  if ((position.flags & SWP_SHOWWINDOW) != 0) flags_.visible = true;
  if ((position.flags & SWP_HIDEWINDOW) != 0) flags_.visible = false;
  const bool minimized = IsIconic(window_) != FALSE;
  if ((position.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) == 0 && minimized == flags_.minimized) return;
  flags_.minimized = minimized;
  page_visible(IsWindowVisible(window_) != FALSE && !minimized);
}

// While the page holds a full-screen element the window covers the monitor it is on, without a frame
// and not maximised; afterwards its style, place, size and maximised state are as they were.
void Win32Window::set_full_screen(bool full_screen) {
  if (window_ == nullptr || full_screen == flags_.full_screen) return;
  if (full_screen) {
    placement_before_full_screen_.length = sizeof placement_before_full_screen_;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetWindowPlacement(window_, &placement_before_full_screen_) ||
        !GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor)) {
      return;
    }
    flags_.full_screen = true;
    // Only the visible bit stays: a maximised window would keep its maximised place.
    const DWORD visible = static_cast<DWORD>(GetWindowLongW(window_, GWL_STYLE)) & WS_VISIBLE;
    SetWindowLongW(window_, GWL_STYLE, static_cast<LONG>(visible | style()));
    SetWindowLongW(window_, GWL_EXSTYLE, static_cast<LONG>(ex_style()));
    const RECT& area = monitor.rcMonitor;
    SetWindowPos(window_, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    return;
  }
  flags_.full_screen = false;
  apply_styles();
  SetWindowPlacement(window_, &placement_before_full_screen_);
  SetWindowPos(window_, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
}

// The window is new: ask for the foreground once. Synthesising input here, as the focus request
// may, would type into whatever program the user turned to while this one was starting.
void Win32Window::focus_on_creation() {
  if (!flags_.visible || flags_.minimized || GetForegroundWindow() == window_) return;
  SetForegroundWindow(window_);
}

Status Win32Window::set_focus() {
  if (window_ == nullptr) return Error("the window is gone");
  if (closing_) return Error("the window is closing");
  const HWND foreground = GetForegroundWindow();
  if (!flags_.visible || flags_.minimized || foreground == window_) return {};
  if (SetForegroundWindow(window_)) return {};
  // Windows grants the foreground to the process that received the last input: a synthetic press and
  // release of Alt makes this process that one.
  INPUT inputs[2] = {};
  const WORD alt_scan_code = static_cast<WORD>(MapVirtualKeyW(VK_MENU, MAPVK_VK_TO_VSC));
  for (INPUT& input : inputs) {
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = VK_LMENU;
    input.ki.wScan = alt_scan_code;
    input.ki.dwFlags = KEYEVENTF_EXTENDEDKEY;
  }
  inputs[1].ki.dwFlags |= KEYEVENTF_KEYUP;
  SendInput(2, inputs, sizeof(INPUT));
  if (SetForegroundWindow(window_)) return {};
  return Error("the window could not be brought to the foreground");
}

Status Win32Window::minimize() {
  if (window_ == nullptr) return Error("the window is gone");
  if (closing_) return Error("the window is closing");
  flags_.visible = true;  // minimizing shows a hidden window on the task bar
  ShowWindow(window_, SW_MINIMIZE);
  return {};
}

Status Win32Window::maximize() {
  if (window_ == nullptr) return Error("the window is gone");
  if (closing_) return Error("the window is closing");
  flags_.visible = true;
  ShowWindow(window_, SW_MAXIMIZE);
  return {};
}

std::string Win32Window::title() const {
  if (window_ == nullptr) return {};
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window_)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window_, text.data(), static_cast<int>(text.size()))));
  return from_wide(text);
}

bool Win32Window::is_visible() const { return flags_.visible; }

}  // namespace platform::win32
