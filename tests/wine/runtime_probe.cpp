// A test-only program, never shipped: asks the platform's WebView2 loader which runtime it would use,
// as the platform does when its event loop is made (GetAvailableCoreWebView2BrowserVersionString with
// no browser folder), and prints the answer on standard output: "version <text>" for the version
// string it gives, or "none 0x<HRESULT>" when it finds no runtime. The shipped program throws the
// version away, so this is how a Wine test sees it.
#include <windows.h>

#include <cstdio>

#include "win32/webview2/loader.hpp"

int main() {
  LPWSTR version = nullptr;
  const HRESULT result = platform::win32::GetAvailableCoreWebView2BrowserVersionString(nullptr, &version);
  if (FAILED(result) || version == nullptr) {
    std::printf("none 0x%08lX\n", static_cast<unsigned long>(result));
  } else {
    std::printf("version %ls\n", version);
  }
  CoTaskMemFree(version);
  std::fflush(stdout);
  return 0;
}
