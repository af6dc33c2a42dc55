// The dedicated worker thread on Linux: a pthread with its own stack size (glibc maps thread stacks
// with mmap, so the size is reserved address space and pages are committed only when touched).
#include <pthread.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "fatal_trap.hpp"
#include "platform/thread.hpp"

namespace platform {
namespace {

// The kernel keeps thread names of at most 15 bytes (plus the terminating zero).
constexpr std::size_t thread_name_limit = 15;

// Cuts `name` to the limit without splitting a UTF-8 sequence.
std::string thread_name(std::string_view name) {
  if (name.size() <= thread_name_limit) return std::string(name);
  std::size_t end = thread_name_limit;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return std::string(name.substr(0, end));
}

struct ThreadJob {
  std::string name;
  std::function<void()> work;
  ThreadOutcome outcome = ThreadOutcome::finished;
};

void* thread_main(void* argument) {
  auto* job = static_cast<ThreadJob*>(argument);
  // A name is a debugging aid only; a refusal changes nothing about the work.
  (void)pthread_setname_np(pthread_self(), job->name.c_str());
  job->outcome = detail::run_trapping_fatal(job->work);
  return nullptr;
}

Error os_error(int code) { return Error(std::to_string(code) + ": " + std::strerror(code)); }

}  // namespace

Result<ThreadOutcome> run_on_dedicated_thread(std::size_t stack_reservation, std::string_view name,
                                              std::function<void()> work) {
  ThreadJob job{thread_name(name), std::move(work)};

  pthread_attr_t attributes;
  if (const int code = pthread_attr_init(&attributes); code != 0) return os_error(code);
  const std::size_t stack = std::max<std::size_t>(stack_reservation, PTHREAD_STACK_MIN);
  int code = pthread_attr_setstacksize(&attributes, stack);
  pthread_t thread{};
  if (code == 0) code = pthread_create(&thread, &attributes, thread_main, &job);
  pthread_attr_destroy(&attributes);
  if (code != 0) return os_error(code);

  if (const int joined = pthread_join(thread, nullptr); joined != 0) return os_error(joined);
  return job.outcome;
}

}  // namespace platform
