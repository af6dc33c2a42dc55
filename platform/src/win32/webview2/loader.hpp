// Our WebView2 loader: finds a WebView2 runtime as Microsoft's documented loader entry points do
// (environment variables, group policies, the installed runtimes and channels) and starts it.
#pragma once

#include "webview2_abi.hpp"

namespace platform::win32 {

// The version of the runtime that would be used, as a CoTaskMemAlloc'd string for the caller to free;
// a failure HRESULT (and a null string) when none is found. `browserExecutableFolder` may be null.
HRESULT GetAvailableCoreWebView2BrowserVersionString(LPCWSTR browserExecutableFolder, LPWSTR* versionInfo);

// Starts the runtime's environment; `environmentCreatedHandler` is called with the result, possibly
// before this returns. `browserExecutableFolder` and `userDataFolder` may be null.
HRESULT CreateCoreWebView2EnvironmentWithOptions(
    LPCWSTR browserExecutableFolder, LPCWSTR userDataFolder, webview2::ICoreWebView2EnvironmentOptions* environmentOptions,
    webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler);

}  // namespace platform::win32
