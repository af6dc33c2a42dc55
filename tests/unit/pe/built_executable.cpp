/*
 * Parses the executable on the first call and keeps the outcome in function statics, so later
 * calls return the same pointer and reason without a second attempt, even after a failure.
 */
#include "built_executable.hpp"

#include <exception>
#include <filesystem>
#include <memory>

namespace pe {

const PeImage* built_executable(std::string& why) {
  static std::unique_ptr<PeImage> image;
  static std::string error;
  static bool tried = false;
  if (!tried) {
    tried = true;
    const std::filesystem::path path = TALVENOR_WINDOWS_EXE;
    if (!std::filesystem::exists(path)) {
      error = path.string() +
              " does not exist: build the windows preset first "
              "(cmake --preset windows && cmake --build --preset windows), "
              "or point TALVENOR_WINDOWS_EXE at the built executable";
    } else {
      try {
        image = std::make_unique<PeImage>(PeImage::load(path));
      } catch (const std::exception& e) {
        error = path.string() + ": " + e.what();
      }
    }
  }
  // Empty after a successful load. The static keeps ownership, so callers must not delete the
  // pointer.
  why = error;
  return image.get();
}

}  // namespace pe
