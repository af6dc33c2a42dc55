// The dedicated worker thread on Windows: CreateThread with the stack size taken as a reservation (so
// it is address space only, committed page by page as the thread touches it) and a thread description.
#include <windows.h>

#include <string>

#include "error_text.hpp"
#include "fatal_trap.hpp"
#include "platform/thread.hpp"
#include "unique_handle.hpp"
#include "wide_string.hpp"

namespace platform {
namespace {

struct ThreadJob {
  std::wstring name;
  std::function<void()> work;
  ThreadOutcome outcome = ThreadOutcome::finished;
};

// SetThreadDescription exists from Windows 10 1607 on; resolving it lets older systems still start.
using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);

void describe_current_thread(const std::wstring& name) {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return;
  const auto set_description =
      reinterpret_cast<SetThreadDescriptionFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
  // A description is a debugging aid only; a refusal changes nothing about the work.
  if (set_description != nullptr) (void)set_description(GetCurrentThread(), name.c_str());
}

DWORD WINAPI thread_main(void* argument) {
  auto* job = static_cast<ThreadJob*>(argument);
  describe_current_thread(job->name);
  job->outcome = detail::run_trapping_fatal(job->work);
  return 0;
}

}  // namespace

Result<ThreadOutcome> run_on_dedicated_thread(std::size_t stack_reservation, std::string_view name,
                                              std::function<void()> work) {
  ThreadJob job{win32::to_wide(name), std::move(work)};
  win32::KernelHandle thread(
      CreateThread(nullptr, stack_reservation, thread_main, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!thread) return Error(win32::error_with_code(GetLastError()));
  if (WaitForSingleObject(thread.get(), INFINITE) == WAIT_FAILED) return Error(win32::error_with_code(GetLastError()));
  return job.outcome;
}

}  // namespace platform
