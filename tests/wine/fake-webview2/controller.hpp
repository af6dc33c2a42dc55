// The stand-in's controller (ICoreWebView2Controller): created in our host window with its web view
// and its surface; keeps bounds, visibility, zoom and parent, and logs the host window it was
// created in (see host_window.hpp).
#pragma once

#include <windows.h>

#include "com_pointer.hpp"
#include "profile.hpp"
#include "win32/webview2/webview2_abi.hpp"

namespace fake_webview2 {

// Makes the controller at once (the caller completes the creation asynchronously).
ComPtr<webview2::ICoreWebView2Controller> make_controller(HWND parent,
                                                          ComPtr<webview2::ICoreWebView2Environment> environment,
                                                          const ProfileSetup& profile);

}  // namespace fake_webview2
