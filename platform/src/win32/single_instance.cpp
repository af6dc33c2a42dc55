// The single-instance guard on Windows: a named mutex decides which instance is first; the first
// keeps a hidden 0 x 0 window through which later launches hand over their working directory and
// command line in a WM_COPYDATA message, and the later ones end.
#include <windows.h>

#include <memory>
#include <string>
#include <utility>

#include "launch/launch_message.hpp"
#include "platform/log.hpp"
#include "platform/single_instance.hpp"
#include "wide_string.hpp"

namespace platform::win32 {
namespace {

// What the handover window owns from its creation to its destruction.
struct ReceivingState {
  App app;
  ReactivationCallback callback;
};

LRESULT CALLBACK handover_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
      return 0;
    case WM_DESTROY:
      delete reinterpret_cast<ReceivingState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      return 0;
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
      if (data == nullptr) return 1;
      std::optional<detail::Launch> launch = detail::decode_launch_message(data->dwData, data->lpData, data->cbData);
      if (!launch) return 1;
      if (auto* state = reinterpret_cast<ReceivingState*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
        state->callback(state->app, std::move(launch->arguments), std::move(launch->working_directory));
      }
      return 1;
    }
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

std::string current_directory() {
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return {};
  std::wstring folder(needed, L'\0');
  const DWORD length = GetCurrentDirectoryW(needed, folder.data());
  if (length == 0 || length >= needed) return {};
  folder.resize(length);
  return from_wide(folder);
}

std::vector<std::string> argument_vector() {
  const wchar_t* line = GetCommandLineW();
  std::vector<std::string> arguments;
  if (line == nullptr) return arguments;
  for (const std::u16string& argument : detail::split_command_line(reinterpret_cast<const char16_t*>(line))) {
    arguments.push_back(utf16_to_utf8_lossy(argument));
  }
  return arguments;
}

// A second instance: find the first one's handover window, let it take the foreground, send it this
// launch. Failures are warnings; the launch is then dropped.
void hand_over(const detail::SingleInstanceNames& names) {
  const std::wstring window_class = to_wide(names.window_class);
  const std::wstring window_title = to_wide(names.window_title);
  HWND target = nullptr;
  for (int attempt = 0; attempt < detail::handover_search_attempts; ++attempt) {
    target = FindWindowW(window_class.c_str(), window_title.c_str());
    if (target != nullptr) break;
    Sleep(detail::handover_search_pause_ms);
  }
  if (target == nullptr) {
    log::warning(detail::handover_window_not_found_warning());
    return;
  }

  DWORD owner = 0;
  GetWindowThreadProcessId(target, &owner);
  if (owner != 0) AllowSetForegroundWindow(owner);

  const std::vector<std::string> arguments = argument_vector();
  const std::string payload = detail::encode_launch_payload(current_directory(), arguments);
  COPYDATASTRUCT data{};
  data.dwData = detail::launch_message_kind;
  data.cbData = static_cast<DWORD>(payload.size());
  data.lpData = const_cast<char*>(payload.data());
  if (SendMessageTimeoutW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                          detail::handover_send_timeout_ms, nullptr) == 0) {
    log::warning(detail::handover_send_failed_warning(detail::handover_send_timeout_ms, GetLastError()));
  }
}

class SingleInstanceGuard final : public Plugin {
 public:
  explicit SingleInstanceGuard(ReactivationCallback callback) : callback_(std::move(callback)) {}
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

  // Only the first instance holds anything; it lets go of the lock before the window goes.
  ~SingleInstanceGuard() override {
    if (mutex_ != nullptr) {
      ReleaseMutex(mutex_);
      CloseHandle(mutex_);
    }
    if (window_ != nullptr) DestroyWindow(window_);
  }

  std::string_view name() const override { return "single-instance"; }

  Status initialize(App& app) override {
    const detail::SingleInstanceNames names = detail::single_instance_names(app.context().config.identifier);
    const std::wstring lock = to_wide(names.lock);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, lock.c_str());
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      // The handle stays open until the process ends, a few moments from now.
      hand_over(names);
      app.end_during_build(0);
      return {};
    }
    // Created, or failed for another reason: either way this is the first instance.
    mutex_ = mutex;
    window_ = create_handover_window(app, names);
    return {};
  }

 private:
  HWND create_handover_window(App& app, const detail::SingleInstanceNames& names) {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    const std::wstring window_class = to_wide(names.window_class);
    const std::wstring window_title = to_wide(names.window_title);

    WNDCLASSEXW registration{};
    registration.cbSize = sizeof registration;
    registration.style = 0;
    registration.lpfnWndProc = handover_window_procedure;
    registration.hInstance = module;
    registration.lpszClassName = window_class.c_str();
    (void)RegisterClassExW(&registration);

    // From here on the window owns the receiving state (WM_CREATE takes it, WM_DESTROY frees it).
    auto* state = new ReceivingState{app, callback_};
    HWND window = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT,
                                  window_class.c_str(), window_title.c_str(), 0, 0, 0, 0, 0, nullptr, nullptr, module,
                                  state);
    if (window == nullptr) {
      delete state;  // WM_CREATE never took it
      return nullptr;
    }
    SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_VISIBLE));
    return window;
  }

  ReactivationCallback callback_;
  HANDLE mutex_ = nullptr;
  HWND window_ = nullptr;
};

}  // namespace
}  // namespace platform::win32

namespace platform {

std::unique_ptr<Plugin> single_instance_guard(ReactivationCallback callback) {
  return std::make_unique<win32::SingleInstanceGuard>(std::move(callback));
}

}  // namespace platform
