// One WebView2 web view in a host child window: created in the order WebView2 requires (environment,
// controller, web view), configured, and kept the size of the host's parent client area.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "../com_apartment.hpp"
#include "../com_ptr.hpp"
#include "../unique_handle.hpp"
#include "platform/result.hpp"
#include "webview2_abi.hpp"

namespace platform::win32 {

struct WebViewOptions {
  std::wstring address;
  std::optional<std::wstring> user_data_folder;  // none: WebView2's own default
  bool runtime_present = false;                  // probed once, when the event loop was created
  bool autoplay = true;                          // media may start without a user gesture
};

class WebView {
 public:
  // Creates the host child of `parent` filling its client area, and the web view in it, and starts
  // loading the address. Pumps the thread's messages while WebView2 works.
  static Result<std::unique_ptr<WebView>> create(HWND parent, const WebViewOptions& options, ComApartment& apartment);

  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;
  ~WebView();

  // The parent's client area is now `width` x `height` physical pixels.
  void resize(int width, int height);
  // The parent moved on the screen (WebView2 places its pop-ups relative to it).
  void parent_moved();

 private:
  WebView() = default;
  Status create_environment(const WebViewOptions& options);
  Status create_controller();
  Status apply_settings();
  Status apply_colour_scheme();

  WindowHandle host_;
  ComPtr<webview2::ICoreWebView2Environment> environment_;
  ComPtr<webview2::ICoreWebView2Controller> controller_;
  ComPtr<webview2::ICoreWebView2> webview_;
};

}  // namespace platform::win32
