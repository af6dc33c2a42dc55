// The iframes of a web view, followed for the page-to-shell bridge: WebView2 raises a frame's
// postMessage on the frame's own WebMessageReceived (ICoreWebView2Frame2), and a reply made with the
// web view's ExecuteScript would run in the top-level document. Each frame the runtime announces
// (ICoreWebView2_4.FrameCreated, and for the frames inside a frame its ICoreWebView2Frame7.FrameCreated,
// without which nested frames are not announced at all) gets a message handler whose replies run in
// that frame, until the frame is destroyed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../com_ptr.hpp"
#include "webview2_abi.hpp"

namespace platform::win32 {

// A message from a document (its text as the runtime gave it) and how to run the answer in that document.
using FrameMessageSink = std::function<void(webview2::ICoreWebView2WebMessageReceivedEventArgs& args,
                                            std::function<void(const std::wstring& script)> run_in_sender)>;

class FrameBridges {
 public:
  explicit FrameBridges(FrameMessageSink sink) : sink_(std::move(sink)) {}
  FrameBridges(const FrameBridges&) = delete;
  FrameBridges& operator=(const FrameBridges&) = delete;
  ~FrameBridges();

  // A frame the runtime announced. What cannot be registered on it is left out (a frame without
  // ICoreWebView2Frame2 has no message channel of its own); nothing here is fatal.
  void follow(webview2::ICoreWebView2Frame* frame);

 private:
  struct Followed {
    ComPtr<webview2::ICoreWebView2Frame> frame;
    std::vector<std::function<void()>> unregister;
  };
  // The frame is gone: its handlers go at once, so nothing of ours answers for it any more.
  void forget(const Followed* followed);

  FrameMessageSink sink_;
  std::vector<std::unique_ptr<Followed>> frames_;
};

}  // namespace platform::win32
