// The logging facility: one optional sink behind a lock.
#include "platform/log.hpp"

#include <mutex>

namespace platform::log {
namespace {
std::mutex& sink_mutex() {
  static std::mutex mutex;
  return mutex;
}
Sink& installed_sink() {
  static Sink sink;
  return sink;
}
}  // namespace

Sink set_sink(Sink sink) {
  std::lock_guard lock(sink_mutex());
  std::swap(installed_sink(), sink);
  return sink;
}

void emit(Level level, std::string_view message) {
  std::lock_guard lock(sink_mutex());
  if (installed_sink()) installed_sink()(level, message);
}

}  // namespace platform::log
