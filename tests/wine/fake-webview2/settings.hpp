// The stand-in's web-view settings object (ICoreWebView2Settings up to ICoreWebView2Settings9):
// every boolean setting is kept with the runtime's documented default and logged when set or read.
#pragma once

#include "com_pointer.hpp"
#include "win32/webview2/webview2_abi.hpp"

namespace fake_webview2 {

ComPtr<webview2::ICoreWebView2Settings9> make_settings();
// AreDefaultScriptDialogsEnabled as it is now, read without a call of ours being logged.
bool default_script_dialogs_enabled(const ComPtr<webview2::ICoreWebView2Settings9>& settings);

}  // namespace fake_webview2
