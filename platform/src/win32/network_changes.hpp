// Windows' notification of changes to the machine's IP interfaces (an adapter connected, an address
// gained), delivered as a message to one of our windows, on that window's thread.
#pragma once

#include <windows.h>

#include <memory>

namespace platform::win32 {

class NetworkChanges {
 public:
  // Posts `message` to `window` after each change. Without the notification (refused by the system),
  // nothing is posted and the rest works as before.
  NetworkChanges(HWND window, UINT message);
  // Returns once no callback is running any more: nothing is posted to `window` after it.
  ~NetworkChanges();
  NetworkChanges(const NetworkChanges&) = delete;
  NetworkChanges& operator=(const NetworkChanges&) = delete;

  struct Target;  // where the callback posts to

 private:
  std::unique_ptr<Target> target_;  // the callback's context, at a fixed address until cancelled
  HANDLE handle_ = nullptr;
};

}  // namespace platform::win32
