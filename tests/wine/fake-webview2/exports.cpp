// The client library's entry points, as the WebView2 loader calls them: start an environment (logging
// what our loader passes and what its options object answers) and tell whether the library may be
// unloaded.
#include <windows.h>

#include <string>

#include "call_log.hpp"
#include "com_object.hpp"
#include "environment.hpp"
#include "foreground_watch.hpp"
#include "network_watch.hpp"
#include "handover_watch.hpp"
#include "high_contrast.hpp"
#include "post_to_thread.hpp"
#include "process_failure.hpp"
#include "win32/webview2/webview2_abi.hpp"

namespace fake_webview2 {
namespace {

using namespace webview2;

// A string-valued option read through our side's getter; null when the getter fails.
void add_option(JsonObject& fields, std::string_view name, ICoreWebView2EnvironmentOptions& options,
                HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*getter)(LPWSTR*)) {
  // Starts null so that CoTaskMemFree does nothing if the getter fails without setting it; a
  // string the getter does hand out belongs to the caller, and is freed once it has been logged.
  LPWSTR value = nullptr;
  if (SUCCEEDED((options.*getter)(&value))) {
    fields.add(name, static_cast<const wchar_t*>(value));
  } else {
    fields.add_null(name);
  }
  CoTaskMemFree(value);
}

// What the options object tells the runtime, or a note that it does not answer the interface.
JsonObject describe_options(::IUnknown* options) {
  JsonObject fields;
  ICoreWebView2EnvironmentOptions* typed = nullptr;
  // On success typed holds a reference of its own, which the Release at the end gives back; the
  // early return has none to give back.
  if (FAILED(options->QueryInterface(ICoreWebView2EnvironmentOptions::iid, reinterpret_cast<void**>(&typed)))) {
    fields.add("ICoreWebView2EnvironmentOptions", false);
    return fields;
  }
  add_option(fields, "AdditionalBrowserArguments", *typed,
             &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments);
  add_option(fields, "Language", *typed, &ICoreWebView2EnvironmentOptions::get_Language);
  add_option(fields, "TargetCompatibleBrowserVersion", *typed,
             &ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion);
  BOOL single_sign_on = FALSE;
  if (SUCCEEDED(typed->get_AllowSingleSignOnUsingOSPrimaryAccount(&single_sign_on))) {
    fields.add_bool("AllowSingleSignOnUsingOSPrimaryAccount", single_sign_on);
  } else {
    fields.add_null("AllowSingleSignOnUsingOSPrimaryAccount");
  }
  typed->Release();
  return fields;
}

// The path this library was loaded from: which runtime folder the loader chose.
std::wstring own_module_path() {
  HMODULE self = nullptr;
  // The function's own address lies inside this library, so the lookup works whatever name or
  // folder it was loaded under. UNCHANGED_REFCOUNT takes no reference, so no FreeLibrary is owed.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&own_module_path), &self)) {
    return {};
  }
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A path that does not fit is cut and the buffer size comes back, so only a smaller length
    // means a whole path. A path of 300 characters first returns 260 (MAX_PATH), the buffer grows
    // to 520, and the second pass returns 300.
    const DWORD length = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return path.substr(0, length);
    path.resize(path.size() * 2);
  }
}

}  // namespace
}  // namespace fake_webview2

extern "C" HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool checkRunningInstance, int runtimeType, LPCWSTR userDataFolder, ::IUnknown* environmentOptions,
    webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  using namespace fake_webview2;
  // The watches are set up before the arguments are checked, so they are in place even when this
  // call ends in an error.
  watch_handover_window();
  watch_foreground_calls();
  watch_network_notifications();
  emulate_high_contrast_when_asked();
  CallRecord record("CreateWebViewEnvironmentWithOptionsInternal");
  record.arg("module", own_module_path().c_str())
      .arg("checkRunningInstance", checkRunningInstance)
      .arg("runtimeType", runtimeType)
      .arg("userDataFolder", userDataFolder);
  if (environmentOptions != nullptr) {
    record.arg("environmentOptions", describe_options(environmentOptions));
  } else {
    record.object("environmentOptions", nullptr);
  }
  record.object("handler", handler);
  // Both failures return before an environment is made or a callback posted, so the caller learns
  // of them from the return value alone.
  if (handler == nullptr) return record.finish(E_POINTER);
  if (runtime_gone()) return record.finish(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));

  const auto environment = make_environment(userDataFolder != nullptr ? userDataFolder : L"");
  const auto completed = ComPtr<webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::share(handler);
  // The lambda copies both smart pointers, so it does not depend on this function's locals when it
  // runs. S_OK from the outer call only says that the callback was posted; the environment reaches
  // the caller through Invoke.
  const bool posted = post_to_calling_thread([environment, completed] {
    CallRecord callback = CallRecord::callback("ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler.Invoke");
    callback.hresult("errorCode", S_OK).object("result", environment.get());
    callback.finish(completed->Invoke(S_OK, environment.get()));
  });
  return record.finish(posted ? S_OK : HRESULT_FROM_WIN32(GetLastError()));
}

extern "C" HRESULT STDMETHODCALLTYPE DllCanUnloadNow() {
  fake_webview2::CallRecord record("DllCanUnloadNow");
  record.arg("live_objects", static_cast<std::int64_t>(fake_webview2::live_objects()));
  // S_FALSE is a success code too, so a caller has to compare with S_OK; SUCCEEDED would be true
  // even with objects still alive.
  return record.finish(fake_webview2::live_objects() == 0 ? S_OK : S_FALSE);
}
