// The message loop runs on the thread that created the event loop. Posted tasks wake a message-only
// window rather than the thread itself: thread messages are lost while a modal loop (moving or
// resizing a window, a dialog) dispatches, window messages are not.
#include "win32_backend.hpp"

#include "dpi.hpp"
#include "platform/assets.hpp"
#include "native_window.hpp"
#include "webview2/loader.hpp"
#include "wide_string.hpp"

namespace platform::win32 {
namespace {

constexpr wchar_t task_window_class[] = L"PlatformTaskWindow";
constexpr UINT run_tasks_message = WM_APP + 1;

// A runtime shipped with the program is found through the variable the loader honours first.
void point_at_shipped_runtime(const Context& context) {
  if (!context.config.bundle.fixed_webview_runtime) return;
  std::wstring executable(MAX_PATH, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, executable.data(), static_cast<DWORD>(executable.size()));
  executable.resize(length);
  const std::size_t slash = executable.find_last_of(L"\\/");
  std::wstring folder = slash == std::wstring::npos ? std::wstring() : executable.substr(0, slash + 1);
  folder += to_wide(*context.config.bundle.fixed_webview_runtime);
  SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", folder.c_str());
}

}  // namespace

Win32Backend::~Win32Backend() {
  std::lock_guard lock(posted_mutex_);
  posted_.clear();
  if (task_window_) SetWindowLongPtrW(task_window_.get(), GWLP_USERDATA, 0);
}

Status Win32Backend::create_event_loop(const Context& context) {
  if (loop_thread_ != 0) return Error("the event loop exists already");
  point_at_shipped_runtime(context);
  enable_per_monitor_dpi_awareness();
  context_ = &context;
  loop_thread_ = GetCurrentThreadId();

  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = task_window_procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = task_window_class;
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return Error("failed to register the event loop's window class (error " + std::to_string(GetLastError()) + ")");
  }
  task_window_.reset(CreateWindowExW(0, task_window_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr));
  if (!task_window_) {
    return Error("failed to create the event loop's window (error " + std::to_string(GetLastError()) + ")");
  }
  SetWindowLongPtrW(task_window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

  // Decided once per process: installing the runtime while the program runs changes nothing.
  LPWSTR version = nullptr;
  runtime_present_ = SUCCEEDED(GetAvailableCoreWebView2BrowserVersionString(nullptr, &version));
  CoTaskMemFree(version);
  return {};
}

Result<std::unique_ptr<detail::NativeWindow>> Win32Backend::create_window(const detail::NativeWindowSpec& spec,
                                                                          detail::WindowEvents& events) {
  if (context_ == nullptr) return Error("the event loop does not exist yet");
  return Win32Window::create(spec, events, WebViewEnvironment{context_->config.identifier, runtime_present_, apartment_});
}

int Win32Backend::run(const std::function<void()>& on_ready) {
  on_ready();
  // quit() may already have been called from inside the ready event.
  if (exit_code_) return *exit_code_;
  MSG message;
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) break;
    if (got == -1) return exit_code_.value_or(1);
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return exit_code_.value_or(static_cast<int>(message.wParam));
}

void Win32Backend::quit(int exit_code) {
  if (!on_loop_thread()) {
    post([this, exit_code] { quit(exit_code); });
    return;
  }
  exit_code_ = exit_code;
  PostQuitMessage(exit_code);
}

void Win32Backend::post(std::function<void()> task) {
  std::lock_guard lock(posted_mutex_);
  posted_.push_back(std::move(task));
  // One wake-up drains the whole queue, so tasks run in the order they were posted.
  if (!wake_pending_ && task_window_) {
    wake_pending_ = PostMessageW(task_window_.get(), run_tasks_message, 0, 0) != FALSE;
  }
}

void Win32Backend::run_posted() {
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard lock(posted_mutex_);
    tasks.swap(posted_);
    wake_pending_ = false;
  }
  for (auto& task : tasks) task();
}

LRESULT CALLBACK Win32Backend::task_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == run_tasks_message) {
    if (auto* backend = reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(window, GWLP_USERDATA))) backend->run_posted();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

bool Win32Backend::on_loop_thread() const { return GetCurrentThreadId() == loop_thread_; }

}  // namespace platform::win32

namespace platform::detail {

std::unique_ptr<Backend> make_backend() { return std::make_unique<win32::Win32Backend>(); }

std::string local_origin_address(std::string_view path) {
  // WebView2 intercepts requests only for http(s) host names, so the local origin is a host of the
  // reserved .localhost domain named after the asset scheme.
  return "http://" + std::string(asset_scheme) + ".localhost/" + std::string(path);
}

}  // namespace platform::detail
