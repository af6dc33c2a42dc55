// The Windows executable under test, loaded once per test program from the path the build names.
#pragma once

#include <string>

#include "pe_image.hpp"

namespace pe {

// The parsed image, or nullptr with `why` saying what to do (build the windows preset first).
const PeImage* built_executable(std::string& why);

}  // namespace pe
