// The fatal stop and its trap for worker threads.
#include "platform/fatal.hpp"

#include <cstdio>
#include <cstdlib>

#include "fatal_trap.hpp"

namespace platform {
namespace {

thread_local bool fatal_is_trapped = false;

// Unwinds a trapped worker thread to run_trapping_fatal(); never escapes it.
struct TrappedFatalStop {};

}  // namespace

std::string fatal_text(std::string_view message, const std::source_location& where) {
  std::string text(message);
  text += "\n  at ";
  text += where.file_name();
  text += ':';
  text += std::to_string(where.line());
  text += '\n';
  return text;
}

void fatal(std::string_view message, const std::source_location& where) {
  const std::string text = fatal_text(message, where);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  if (fatal_is_trapped) throw TrappedFatalStop{};
  std::exit(fatal_exit_code);
}

namespace detail {

ThreadOutcome run_trapping_fatal(const std::function<void()>& work) {
  fatal_is_trapped = true;
  try {
    work();
  } catch (const TrappedFatalStop&) {
    fatal_is_trapped = false;
    return ThreadOutcome::fatal_stop;
  }
  fatal_is_trapped = false;
  return ThreadOutcome::finished;
}

}  // namespace detail
}  // namespace platform
