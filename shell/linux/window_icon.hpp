// The application emblem as raw pixels, compiled into the Linux program at build time so that the
// window icon needs no file at run time. Defined by a source that shell/linux/desktop.cmake generates.
#pragma once

#include <cstdint>
#include <span>

namespace shell_icons {

// 8-bit red, green, blue, alpha per pixel, rows top to bottom, no gap between rows.
struct EmbeddedImage {
  std::uint32_t width, height;
  std::span<const std::uint8_t> rgba;
};

// The 128 x 128 emblem.
EmbeddedImage window_icon();

}  // namespace shell_icons
