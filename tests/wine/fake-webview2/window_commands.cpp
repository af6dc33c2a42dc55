// The test's commands about our window and the page's place in it: where the keyboard focus is and
// where a key press goes, the page's visibility, the page's full-screen element, what our top-level
// window looks like from inside the process, and a show of it that Windows does not announce.
#include <windows.h>

#include "page_commands.hpp"
#include "post_to_thread.hpp"

namespace fake_webview2 {
namespace {

using namespace webview2;

std::uint64_t style_of(HWND window, int index) {
  return static_cast<std::uint64_t>(GetWindowLongPtrW(window, index) & 0xFFFFFFFF);
}

// Our top-level window's own procedure while the next WM_SHOWWINDOW that shows it is kept from it.
WNDPROC procedure_before_withholding = nullptr;
HWND withholding_from = nullptr;

LRESULT CALLBACK withholding_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const WNDPROC original = procedure_before_withholding;
  if (message == WM_SHOWWINDOW && wparam != FALSE && lparam == 0) {
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    procedure_before_withholding = nullptr;
    withholding_from = nullptr;
    write_line(observation("ShowWindowMessageWithheld"));
    return 0;
  }
  return CallWindowProcW(original, window, message, wparam, lparam);
}

}  // namespace

// Which of the windows a test knows `window` is: the page's surface, our host child, our top-level
// window, another window, or none.
JsonObject& PageCommands::add_window_name(JsonObject& line, std::string_view key, HWND window) const {
  if (window == nullptr) return line.add_null(key);
  const auto surface = surface_.lock();
  if (surface && window == surface->window()) return line.add(key, "surface");
  if (window == host_) return line.add(key, "host");
  if (window == top_level_) return line.add(key, "top_level");
  return line.add(key, "other");
}

// focus: the UI thread's focus and active window (GetGUIThreadInfo), and whether our top-level
// window is the foreground window.
void PageCommands::focus(const Command& command) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  const BOOL read = GetGUIThreadInfo(GetCurrentThreadId(), &info);
  JsonObject line = answer_line("focus", command);
  line.add("read", read != FALSE);
  add_window_name(line, "focus", info.hwndFocus);
  add_window_name(line, "active", info.hwndActive);
  line.add("foreground", top_level_ != nullptr && GetForegroundWindow() == top_level_);
  finish(line);
}

// key <virtual key>: a key press and release as the system delivers keyboard input: to the window
// with the keyboard focus, or, when no window of the thread has it, as a system key to the active
// window. Answered once both messages have been dispatched, with what reached the page.
void PageCommands::key(const Command& command) {
  const unsigned virtual_key = static_cast<unsigned>(std::strtoul(command.arguments.empty() ? "0" : command.arguments[0].c_str(), nullptr, 10));
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetCurrentThreadId(), &info);
  const bool focused = info.hwndFocus != nullptr;
  const HWND target = focused ? info.hwndFocus : info.hwndActive;
  const std::size_t keys_before = page_key_downs().size();
  JsonObject line = answer_line("key", command);
  add_window_name(line, "delivered_to", target);
  if (target != nullptr) {
    const UINT scan = MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC);
    const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
    const LPARAM up = down | (static_cast<LPARAM>(1) << 30) | (static_cast<LPARAM>(1) << 31);
    PostMessageW(target, focused ? WM_KEYDOWN : WM_SYSKEYDOWN, virtual_key, down);
    PostMessageW(target, focused ? WM_KEYUP : WM_SYSKEYUP, virtual_key, up);
  }
  // Posted behind the key messages: runs once they have been handled.
  const bool posted = post_to_calling_thread([line, keys_before, virtual_key]() mutable {
    const std::vector<unsigned>& keys = page_key_downs();
    bool reached = false;
    for (std::size_t i = keys_before; i < keys.size(); ++i) reached = reached || keys[i] == virtual_key;
    line.add("page_received", reached);
    finish(line);
  });
  if (!posted) {
    line.add("page_received", false).add("posted", false);
    finish(line);
  }
}

// visibility: the controller's IsVisible as the page sees it (document.visibilityState).
void PageCommands::visibility(const Command& command) {
  JsonObject line = answer_line("visibility", command);
  const auto surface = surface_.lock();
  if (surface) {
    line.add("visibilityState", surface->visibility_state());
  } else {
    line.add_null("visibilityState");
  }
  finish(line);
}

// full_screen 1|0: an element of the page enters (requestFullscreen) or leaves full screen (Esc, or
// the page's exitFullscreen): ContainsFullScreenElement changes and ContainsFullScreenElementChanged
// is raised, with null arguments.
void PageCommands::full_screen(const Command& command) {
  const bool entering = !command.arguments.empty() && command.arguments[0] == "1";
  JsonObject line = answer_line("ContainsFullScreenElementChanged", command);
  if (entering == contains_full_screen_) {
    line.add("changed", false).add("handlers", 0);
    finish(line);
    return;
  }
  contains_full_screen_ = entering;
  const int handlers = raise<ICoreWebView2ContainsFullScreenElementChangedEventHandler, IUnknown>(
      events_, "ContainsFullScreenElementChanged", "ICoreWebView2ContainsFullScreenElementChangedEventHandler", sender_,
      nullptr);
  line.add("changed", true).add("handlers", handlers);
  finish(line);
}

// window: our top-level window as it is now, and the monitor it is on.
void PageCommands::window(const Command& command) {
  JsonObject line = answer_line("window", command);
  const HWND window = top_level_;
  if (window == nullptr || !IsWindow(window)) {
    line.add("alive", false);
    finish(line);
    return;
  }
  RECT window_rect{};
  GetWindowRect(window, &window_rect);
  RECT client{};
  GetClientRect(window, &client);
  line.add("alive", true)
      .add("style", style_of(window, GWL_STYLE))
      .add("ex_style", style_of(window, GWL_EXSTYLE))
      .add("window_rect", window_rect)
      .add("client_rect", client)
      .add("visible", IsWindowVisible(window) != FALSE)
      .add("zoomed", IsZoomed(window) != FALSE)
      .add("iconic", IsIconic(window) != FALSE);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
    line.add("monitor_rect", monitor.rcMonitor).add("work_rect", monitor.rcWork);
  }
  if (const auto surface = surface_.lock(); surface && surface->window() != nullptr) {
    RECT page{};
    GetWindowRect(surface->window(), &page);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&page), 2);
    line.add("page_rect_in_client", page);
  }
  finish(line);
}

// withhold_show_message: the next time our top-level window is shown by ShowWindow, it gets no
// WM_SHOWWINDOW, as Windows sends none "when the SW_SHOWNORMAL flag is specified in the call to the
// ShowWindow function" (and for a window created maximised or minimised). Wine sends one; the stand-in
// keeps it from our window procedure once (logged as ShowWindowMessageWithheld).
void PageCommands::withhold_show_message(const Command& command) {
  JsonObject line = answer_line("withhold_show_message", command);
  const bool can = top_level_ != nullptr && IsWindow(top_level_) && withholding_from == nullptr;
  if (can) {
    withholding_from = top_level_;
    procedure_before_withholding = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(top_level_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&withholding_procedure)));
  }
  line.add("withholding", can);
  finish(line);
}

}  // namespace fake_webview2
