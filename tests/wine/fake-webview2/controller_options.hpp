// The stand-in's controller options (ICoreWebView2ControllerOptions), made by
// ICoreWebView2Environment10::CreateCoreWebView2ControllerOptions: profile name and private mode.
#pragma once

#include <optional>
#include <string>

#include "com_pointer.hpp"
#include "win32/webview2/webview2_abi.hpp"

namespace fake_webview2 {

ComPtr<webview2::ICoreWebView2ControllerOptions> make_controller_options();

struct ControllerOptionsState {
  std::wstring profile_name;
  bool in_private_mode = false;
};

// The state of an options object this library made, read without calling it (so the log shows only
// our side's calls on it); empty for any other object.
std::optional<ControllerOptionsState> stand_in_options_state(webview2::ICoreWebView2ControllerOptions* options);

}  // namespace fake_webview2
