# The Windows backend: Win32 windows holding WebView2 web views, through our own loader and COM
# declarations. Included by platform/CMakeLists.txt; paths are relative to platform/.
set(PLATFORM_BACKEND_SOURCES
  src/win32/app_theme.cpp
  src/win32/dpi.cpp
  src/win32/env.cpp
  src/win32/error_text.cpp
  src/win32/host_lookup.cpp
  src/win32/icon.cpp
  src/win32/native_window.cpp
  src/win32/network_changes.cpp
  src/win32/random.cpp
  src/win32/single_instance.cpp
  src/win32/thread.cpp
  src/win32/win32_backend.cpp
  src/win32/window_icon.cpp
  src/win32/webview2/download_path.cpp
  src/win32/webview2/drop_target.cpp
  src/win32/webview2/environment_options.cpp
  src/win32/webview2/frames.cpp
  src/win32/webview2/error_dialog.cpp
  src/win32/webview2/failed_load_retry.cpp
  src/win32/webview2/loader.cpp
  src/win32/webview2/page_recovery.cpp
  src/win32/webview2/runtime_missing_dialog.cpp
  src/win32/webview2/script_dialogs.cpp
  src/win32/webview2/unresponsive_page_dialog.cpp
  src/win32/webview2/user_data_folder.cpp
  src/win32/webview2/web_resource.cpp
  src/win32/webview2/web_view_stopped_dialog.cpp
  src/win32/webview2/page_leave.cpp
  src/win32/webview2/webview.cpp
)
set(PLATFORM_BACKEND_LIBS ole32 shell32 comctl32 user32 gdi32 advapi32 version dwmapi bcrypt iphlpapi)
