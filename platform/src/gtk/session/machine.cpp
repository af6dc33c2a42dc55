// Reads the machine's GPU device nodes and D-Bus session, and prepares the process environment from them.
#include "machine.hpp"

#include <EGL/egl.h>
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

bool set_to(const char* name, std::string_view value) {
  const char* current = std::getenv(name);
  return current != nullptr && current == value;
}

// The EGL loader reads its list of drivers once, at its first use in a process. Made to read an empty
// list, this process has no EGL driver from then on; the variable is gone again before any process is
// started, so the engine's helper processes load their drivers as before.
void hide_egl_drivers_from_this_process() {
  constexpr const char* driver_files = "__EGL_VENDOR_LIBRARY_FILENAMES";
  setenv(driver_files, "/dev/null", 1);
  (void)eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  unsetenv(driver_files);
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
    // start-up looking. (The session bus itself is the program's own then, see private_session_bus.hpp:
    // an address that names no bus would make the engine's web process warn on every start.)
    setenv("NO_AT_BRIDGE", "1", keep_the_users);
  }
  if (!facts.gpu) {
    // The engine's DMA-BUF renderer shows the web process's frames through GL in this process: without
    // a GPU that is one more software rasteriser (and its thread pool) to show frames the web process
    // drew with the CPU anyway (see the web view's settings). Shared-memory frames show them directly.
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", keep_the_users);
    // Nothing in this process draws with GL then, and opening the display no longer loads Mesa's
    // software rasteriser (with LLVM) only to list the GL visuals.
    setenv("GDK_GL", "disable", keep_the_users);
    // While it starts the web process, the engine opens an EGL display in this process only to ask it
    // for the GPU's render node, which loads Mesa's software rasteriser and LLVM (some 40 MiB resident)
    // to learn that there is none. With both of the above in force nothing here draws with GL, so this
    // process goes without EGL drivers, and the question fails at once with the same answer. The web
    // process, which needs its own display (WebGL), is not touched; nor is an EGL choice of the user's.
    const bool users_egl_choice =
        std::getenv("__EGL_VENDOR_LIBRARY_FILENAMES") != nullptr || std::getenv("__EGL_VENDOR_LIBRARY_DIRS") != nullptr;
    if (set_to("WEBKIT_DISABLE_DMABUF_RENDERER", "1") && set_to("GDK_GL", "disable") && !users_egl_choice) {
      hide_egl_drivers_from_this_process();
    }
  }
}

}  // namespace platform::gtk
