// The stand-in's browser environment (ICoreWebView2Environment up to ICoreWebView2Environment10):
// creates controllers in our host windows, with or without controller options, and completes each
// creation later on the calling thread; it remembers what the environment was created with.
#pragma once

#include <string>

#include "com_pointer.hpp"
#include "win32/webview2/webview2_abi.hpp"

namespace fake_webview2 {

ComPtr<webview2::ICoreWebView2Environment10> make_environment(std::wstring user_data_folder);

}  // namespace fake_webview2
