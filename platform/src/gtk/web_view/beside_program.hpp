// The engine's modules of ours ship in folders beside the running program, found through
// /proc/self/exe, never through the environment.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace platform::gtk {

// The folder `folder` beside the running program when it holds the file `module`; empty otherwise
// (no such file, or /proc/self/exe unreadable).
inline std::string folder_beside_program(const char* folder, const char* module) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !program.is_absolute()) return {};
  const std::filesystem::path found = program.parent_path() / folder;
  if (!std::filesystem::is_regular_file(found / module, error)) return {};
  return found.string();
}

}  // namespace platform::gtk
