// The Win32 event loop behind the platform's Backend seam: the calling thread's message loop, tasks
// posted from any thread through a hidden message-only window, and the web-view runtime probe.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "backend.hpp"
#include "com_apartment.hpp"
#include "unique_handle.hpp"

namespace platform::win32 {

class Win32Backend final : public detail::Backend {
 public:
  Win32Backend() = default;
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;
  ~Win32Backend() override;

  Status create_event_loop(const Context& context) override;
  Result<std::unique_ptr<detail::NativeWindow>> create_window(const detail::NativeWindowSpec& spec,
                                                              detail::WindowEvents& events) override;
  int run(const std::function<void()>& on_ready) override;
  void quit(int exit_code) override;
  void post(std::function<void()> task) override;
  bool on_loop_thread() const override;

 private:
  static LRESULT CALLBACK task_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void run_posted();

  const Context* context_ = nullptr;
  DWORD loop_thread_ = 0;
  bool runtime_present_ = false;
  std::optional<int> exit_code_;
  // Declared before the windows' web views can exist, so it is left after they are gone.
  ComApartment apartment_;

  WindowHandle task_window_;
  std::mutex posted_mutex_;
  std::deque<std::function<void()>> posted_;
  bool wake_pending_ = false;  // a wake-up message is on its way to the task window
};

}  // namespace platform::win32
