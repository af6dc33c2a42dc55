// A top-level Win32 window holding one web view: sized in logical pixels for its monitor's DPI, kept
// no smaller than its minimum across DPI changes, and reporting its destruction to the core.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "backend.hpp"
#include "com_apartment.hpp"
#include "unique_handle.hpp"
#include "webview2/webview.hpp"

namespace platform::win32 {

// What every window's web view shares with the backend.
struct WebViewEnvironment {
  const std::string& identifier;  // names the user data folder
  bool runtime_present;
  ComApartment& apartment;
};

class Win32Window final : public detail::NativeWindow {
 public:
  static Result<std::unique_ptr<detail::NativeWindow>> create(const detail::NativeWindowSpec& spec,
                                                              detail::WindowEvents& events,
                                                              const WebViewEnvironment& environment);
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;
  ~Win32Window() override;

  Status show() override;
  Status hide() override;
  Status set_focus() override;
  Status minimize() override;
  Status maximize() override;
  std::string title() const override;
  bool is_visible() const override;

 private:
  // The state the window's styles are computed from.
  struct Flags {
    bool visible = false;
    bool maximized = false;
    bool minimized = false;
    bool resizable = true;
    bool full_screen = false;  // the page holds a full-screen element: no frame, the whole monitor
  };

  Win32Window(const detail::NativeWindowSpec& spec, detail::WindowEvents& events);
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  void destroyed();
  void begin_close();
  static void end_session(HWND window);
  void apply_frame_theme();
  void theme_changed();
  void focus_on_creation();
  void set_full_screen(bool full_screen);
  // The page is visible while the window is shown and not minimised.
  void page_visible(bool visible);
  void window_position_changed(const WINDOWPOS& position);

  DWORD style() const;
  DWORD ex_style() const;
  void apply_styles();
  void fill_min_max(MINMAXINFO& info) const;

  detail::WindowEvents& events_;
  std::string label_;
  std::optional<LogicalSize> min_inner_size_;
  std::optional<LogicalSize> max_inner_size_;
  Flags flags_;
  UINT dpi_ = 96;
  HWND window_ = nullptr;  // null once the window is destroyed
  bool closing_ = false;   // hidden, its page leaving: the window is destroyed once it has left
  IconHandle icon_;
  std::unique_ptr<WebView> webview_;
  WINDOWPLACEMENT placement_before_full_screen_{};
};

}  // namespace platform::win32
