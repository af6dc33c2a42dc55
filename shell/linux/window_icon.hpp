// The application emblem as raw pixels, compiled into the Linux program at build time so that the
// window icon needs no file at run time. Defined by a source that shell/linux/desktop.cmake generates.
#pragma once

#include "platform/icon.hpp"

namespace shell_icons {

using EmbeddedImage = platform::EmbeddedImage;

// The 128 x 128 emblem.
EmbeddedImage window_icon();

}  // namespace shell_icons
