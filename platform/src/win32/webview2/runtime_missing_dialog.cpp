/*
 * Passes a fixed text and a callback to the shared error dialog; the callback opens the download
 * link when the user clicks it.
 */
#include "runtime_missing_dialog.hpp"

#include <windows.h>
#include <shellapi.h>

#include "error_dialog.hpp"

namespace platform::win32 {
namespace {

constexpr wchar_t content[] =
    L"Could not find the WebView2 Runtime.\n"
    L"\n"
    L"Make sure it is installed or download it from "
    L"<A href=\"https://developer.microsoft.com/microsoft-edge/webview2/\">"
    L"https://developer.microsoft.com/microsoft-edge/webview2/</A>\n"
    L"\n"
    L"You may have it installed on another user account, but it is not available for this one.";

HRESULT CALLBACK on_notification(HWND, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) {
  if (notification == TDN_HYPERLINK_CLICKED) {
    // For this notification lparam points to the clicked link's HREF text, which the shell opens
    // with its default verb.
    ShellExecuteW(nullptr, nullptr, reinterpret_cast<LPCWSTR>(lparam), nullptr, nullptr, SW_SHOWNORMAL);
  }
  // On a button click, S_OK lets the dialog close.
  return S_OK;
}

}  // namespace

void show_runtime_missing_dialog() { show_error_dialog(content, true, on_notification); }

}  // namespace platform::win32
