// Owning wrappers for Win32 handles that are not COM objects (icons, GDI objects, modules, kernel
// handles): each releases its handle with the call that matches how it was made.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <utility>

namespace platform::win32 {

template <class Handle, auto Release>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(Handle handle) : handle_(handle) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, Handle{})) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, Handle{});
    }
    return *this;
  }
  ~UniqueHandle() { reset(); }

  void reset(Handle handle = Handle{}) {
    if (handle_ != Handle{}) Release(handle_);
    handle_ = handle;
  }
  Handle get() const { return handle_; }
  Handle release() { return std::exchange(handle_, Handle{}); }
  explicit operator bool() const { return handle_ != Handle{}; }

 private:
  Handle handle_{};
};

inline void close_kernel_handle(HANDLE handle) { CloseHandle(handle); }
inline void destroy_icon(HICON icon) { DestroyIcon(icon); }
inline void delete_bitmap(HBITMAP bitmap) { DeleteObject(bitmap); }
inline void release_screen_dc(HDC dc) { ReleaseDC(nullptr, dc); }
inline void destroy_window(HWND window) { DestroyWindow(window); }
inline void free_co_task_memory(wchar_t* text) { CoTaskMemFree(text); }

using KernelHandle = UniqueHandle<HANDLE, close_kernel_handle>;
using IconHandle = UniqueHandle<HICON, destroy_icon>;
using BitmapHandle = UniqueHandle<HBITMAP, delete_bitmap>;
using ScreenDc = UniqueHandle<HDC, release_screen_dc>;
using WindowHandle = UniqueHandle<HWND, destroy_window>;
// A string the callee allocated with CoTaskMemAlloc (WebView2 getters, SHGetKnownFolderPath).
using CoTaskString = UniqueHandle<wchar_t*, free_co_task_memory>;

}  // namespace platform::win32
