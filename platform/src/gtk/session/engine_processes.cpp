// Finds the engine's helper processes among this process's descendants in /proc (the web and network
// processes run the engine's WebKit* programs; inside the sandbox they are grandchildren, under the
// sandbox launcher) and follows each until it has ended.
#include "engine_processes.hpp"

#include <glib.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace platform::gtk {
namespace {

// A process as /proc/<pid>/stat shows it; the start time tells a reused process id apart.
struct ProcessStat {
  std::string name;
  char state = '?';
  unsigned long long start_time = 0;
};

std::optional<ProcessStat> read_stat(long pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return std::nullopt;
  // "pid (name) state ppid ...": the name may hold spaces and parentheses, so it ends at the last ')'.
  const std::size_t open = line.find('(');
  const std::size_t close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  ProcessStat stat;
  stat.name = line.substr(open + 1, close - open - 1);
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  rest >> stat.state;
  // The start time is field 22 of the line; the state was field 3.
  for (int index = 4; index <= 22 && rest >> field; ++index) {
    if (index == 22) stat.start_time = std::stoull(field);
  }
  return stat;
}

std::vector<long> children_of(long pid) {
  std::vector<long> children;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream file(task.path() / "children");
    long child = 0;
    while (file >> child) children.push_back(child);
  }
  return children;
}

// How long a killed helper may take to go; only a process stuck in the kernel (a dead network file
// system) takes longer, and the program does not wait on it.
constexpr std::chrono::milliseconds kill_limit{1000};

struct Helper {
  long pid;
  unsigned long long start_time;
};

std::vector<Helper> engine_helpers() {
  std::vector<Helper> helpers;
  std::vector<long> pending = children_of(getpid());
  while (!pending.empty()) {
    const long pid = pending.back();
    pending.pop_back();
    const std::optional<ProcessStat> stat = read_stat(pid);
    if (!stat) continue;
    // The kernel keeps the first 15 bytes of the program name: WebKitNetworkProcess, WebKitWebProcess, ...
    if (stat->name.rfind("WebKit", 0) == 0) helpers.push_back({pid, stat->start_time});
    for (long child : children_of(pid)) pending.push_back(child);
  }
  return helpers;
}

bool has_ended(const Helper& helper) {
  const std::optional<ProcessStat> stat = read_stat(helper.pid);
  return !stat || stat->state == 'Z' || stat->state == 'X' || stat->start_time != helper.start_time;
}

bool all_ended(const std::vector<Helper>& helpers) {
  for (const Helper& helper : helpers) {
    if (!has_ended(helper)) return false;
  }
  return true;
}

}  // namespace

bool wait_for_engine_processes(std::chrono::milliseconds limit) {
  const std::vector<Helper> helpers = engine_helpers();
  if (all_ended(helpers)) return true;
  const gint64 deadline = g_get_monotonic_time() + std::chrono::duration_cast<std::chrono::microseconds>(limit).count();
  // The end of a process is no event of the main context: a short tick looks again while the
  // engine's own sources run.
  const guint tick = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool ended = false;
  while (!(ended = all_ended(helpers)) && g_get_monotonic_time() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
  }
  g_source_remove(tick);
  return ended;
}

void end_engine_processes() {
  std::vector<Helper> killed;
  for (const Helper& helper : engine_helpers()) {
    if (has_ended(helper)) continue;
    kill(static_cast<pid_t>(helper.pid), SIGKILL);
    killed.push_back(helper);
  }
  // The kernel ends a killed process a moment after the call, and until then it holds the data
  // folder's files: the program ends after them, so that a next start finds the folder free.
  const gint64 deadline = g_get_monotonic_time() + std::chrono::microseconds(kill_limit).count();
  while (!all_ended(killed) && g_get_monotonic_time() < deadline) g_usleep(1000);
}

}  // namespace platform::gtk
