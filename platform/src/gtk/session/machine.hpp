// What this machine offers the web engine, read once per process, and the process settings that
// follow: where no GPU can be reached the engine draws and shows frames with the CPU instead of
// emulating a GPU in software, and where no session bus exists nothing looks for an accessibility bus.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace platform::gtk {

struct MachineFacts {
  // A GPU device node (a DRM card or render node, or NVIDIA's control node) that this user may open.
  bool gpu = false;
  // A D-Bus session bus is named by the environment, listens in the user's runtime folder, or can be
  // started on demand (dbus-launch is installed).
  bool session_bus = false;
};

// Where the facts are read: the real machine by default; tests point it at folders of their own.
struct MachineView {
  std::filesystem::path devices = "/dev";
  std::function<std::optional<std::string>(const std::string&)> env;  // empty: the process environment
  std::function<bool(const std::string&)> has_program;                // empty: a search of $PATH
};

MachineFacts read_machine(const MachineView& view = {});

// The facts of this machine, read on first use.
const MachineFacts& machine();

// The environment that GTK and the engine's helper processes start with on this machine, and, without
// a GPU, this process's EGL drivers kept out; applied before GTK is initialised. A setting the user's
// environment already makes is left alone. (The web views' settings take the GPU fact too, see
// native_window.cpp.)
void prepare_environment(const MachineFacts& facts);

}  // namespace platform::gtk
