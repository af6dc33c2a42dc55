// The stand-in's web view (ICoreWebView2 up to ICoreWebView2_22): records navigations and shows the
// address on the controller's surface, hands out the settings and the profile, keeps the event
// handlers, resource filters and scripts our side registers, and raises the page's events when a test
// asks through the control channel (control_channel.hpp); every other method is logged and answers
// E_NOTIMPL.
#pragma once

#include <functional>
#include <memory>

#include "com_pointer.hpp"
#include "profile.hpp"
#include "surface.hpp"
#include "win32/webview2/webview2_abi.hpp"

namespace fake_webview2 {

// The web view as its controller sees it.
class WebViewObject : public webview2::ICoreWebView2_22 {
 public:
  // After the controller's Close every method of the web view fails, as the runtime's do.
  virtual void controller_closed() = 0;
  // What the web view's controller does when the browser process ends (see process_failure.hpp).
  virtual void on_browser_process_exit(std::function<void()> close_controller) = 0;
};

ComPtr<WebViewObject> make_web_view(ComPtr<webview2::ICoreWebView2Environment> environment, const ProfileSetup& profile,
                                    std::shared_ptr<Surface> surface);

}  // namespace fake_webview2
