// The stand-in's iframes (ICoreWebView2Frame up to ICoreWebView2Frame7), made on a test's command and
// announced through ICoreWebView2_4.FrameCreated, or for a nested frame only through its parent's
// ICoreWebView2Frame7.FrameCreated, as the runtime tracks nested frames. A frame's postMessage raises
// the frame's own WebMessageReceived, never the web view's; ExecuteScript and PostWebMessage of a
// frame run in that frame, and are kept per frame for the control channel.
#pragma once

#include <string>
#include <vector>

#include "com_object.hpp"
#include "com_pointer.hpp"
#include "event_registry.hpp"
#include "win32/webview2/webview2_abi.hpp"

namespace fake_webview2 {

class FrameObject : public webview2::ICoreWebView2Frame7 {
 public:
  virtual UINT32 id() const = 0;
  virtual const std::wstring& source() const = 0;
  virtual EventRegistry& events() = 0;
  // What our side asked to run or post in this frame, in order.
  virtual const std::vector<std::wstring>& executed() const = 0;
  virtual const std::vector<std::wstring>& posted() const = 0;
  // The page removed the frame: IsDestroyed is TRUE from now on.
  virtual void destroy() = 0;
  virtual bool destroyed() const = 0;
};

ComPtr<FrameObject> make_frame(UINT32 id, std::wstring name, std::wstring source);

// The argument of FrameCreated (the web view's and a frame's).
ComPtr<webview2::ICoreWebView2FrameCreatedEventArgs> make_frame_created_args(ComPtr<FrameObject> frame);

}  // namespace fake_webview2
