// Reads the machine's GPU device nodes and D-Bus session, and sets the process environment from them.
#include "machine.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace platform::gtk {
namespace {

std::optional<std::string> process_env(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    if (!folder.empty() && ::access((std::string(folder) + "/" + program).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

bool may_open(const std::filesystem::path& node) { return ::access(node.c_str(), R_OK | W_OK) == 0; }

bool names_a_socket(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// DRM nodes (Mesa's drivers and NVIDIA's DRM driver) and the node NVIDIA's own driver opens first.
bool gpu_device(const std::filesystem::path& devices) {
  if (may_open(devices / "nvidiactl")) return true;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(devices / "dri", error)) {
    const std::string name = entry.path().filename().string();
    if ((name.starts_with("renderD") || name.starts_with("card")) && may_open(entry.path())) return true;
  }
  return false;
}

bool session_bus(const MachineView& view) {
  const auto env = [&view](const std::string& name) { return view.env ? view.env(name) : process_env(name); };
  if (const auto address = env("DBUS_SESSION_BUS_ADDRESS"); address && !address->empty()) return true;
  if (const auto runtime = env("XDG_RUNTIME_DIR"); runtime && !runtime->empty() &&
                                                   names_a_socket(std::filesystem::path(*runtime) / "bus")) {
    return true;
  }
  // Without either, D-Bus clients start a bus for the X display through dbus-launch, if it is there.
  return view.has_program ? view.has_program("dbus-launch") : on_path("dbus-launch");
}

}  // namespace

MachineFacts read_machine(const MachineView& view) {
  return MachineFacts{.gpu = gpu_device(view.devices), .session_bus = session_bus(view)};
}

const MachineFacts& machine() {
  static const MachineFacts facts = read_machine();
  return facts;
}

void prepare_environment(const MachineFacts& facts) {
  constexpr int keep_the_users = 0;
  if (!facts.session_bus) {
    // The accessibility bridge finds its bus through the session bus; with none it only spends the
    // start-up looking. D-Bus clients fail at once on an address that names no transport, instead of
    // starting dbus-launch, which is not installed, for every connection they try.
    setenv("NO_AT_BRIDGE", "1", keep_the_users);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", keep_the_users);
  }
  if (!facts.gpu) {
    // The engine's DMA-BUF renderer shows the web process's frames through GL in this process: without
    // a GPU that is one more software rasteriser (and its thread pool) to show frames the web process
    // drew with the CPU anyway (see the web view's settings). Shared-memory frames show them directly.
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", keep_the_users);
    // Nothing in this process draws with GL then, and opening the display no longer loads Mesa's
    // software rasteriser (with LLVM) only to list the GL visuals.
    setenv("GDK_GL", "disable", keep_the_users);
  }
}

}  // namespace platform::gtk
