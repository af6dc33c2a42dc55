// An owning pointer to a COM interface: releases what it holds, adds a reference when copied, and asks
// for other interfaces by the `iid` member our interface declarations carry.
#pragma once

#include <objbase.h>

#include <utility>

namespace platform::win32 {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes over a reference the caller already owns (as an out-parameter hands it over).
  static ComPtr adopt(T* raw) {
    ComPtr result;
    result.ptr_ = raw;
    return result;
  }
  // Shares a pointer the caller does not own (as a callback argument is lent).
  static ComPtr share(T* raw) {
    if (raw != nullptr) raw->AddRef();
    return adopt(raw);
  }

  ComPtr(const ComPtr& other) : ptr_(other.ptr_) {
    if (ptr_ != nullptr) ptr_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~ComPtr() { reset(); }

  void reset() {
    if (T* old = std::exchange(ptr_, nullptr)) old->Release();
  }

  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

  // For out-parameters: drops what is held and hands out the slot to fill.
  T** put() {
    reset();
    return &ptr_;
  }

  // The interface U of the same object, or null when the object does not offer it.
  template <class U>
  ComPtr<U> query() const {
    ComPtr<U> result;
    if (ptr_ != nullptr) {
      (void)ptr_->QueryInterface(U::iid, reinterpret_cast<void**>(result.put()));
    }
    return result;
  }

 private:
  T* ptr_ = nullptr;
};

}  // namespace platform::win32
