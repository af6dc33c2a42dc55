// The options object handed to the runtime when an environment is created: additional browser
// arguments, the user's interface language and the SDK version the declarations target.
#pragma once

#include <string>

#include "../com_ptr.hpp"
#include "webview2_abi.hpp"

namespace platform::win32 {

// The version of the WebView2 SDK whose interfaces webview2_abi.hpp declares.
inline constexpr wchar_t target_compatible_browser_version[] = L"145.0.3800.47";

struct EnvironmentOptionValues {
  std::wstring additional_browser_arguments;
  std::wstring language;
  std::wstring target_compatible_browser_version;
};

ComPtr<webview2::ICoreWebView2EnvironmentOptions> make_environment_options(EnvironmentOptionValues values);

// The browser arguments for a web view. Edge's out-of-process web UI, PDF UI and SmartScreen are always
// off; with `autoplay` media may play without a prior user gesture.
std::wstring browser_arguments(bool autoplay);

// The locale name of the user's default interface language (for example "en-US"), or empty.
std::wstring user_interface_language();

}  // namespace platform::win32
