// Window icons: an RGBA image, and the backend-free pixel step that turns an icon's bitmaps into one.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/result.hpp"

namespace platform {

// 8-bit red, green, blue, alpha per pixel, rows top to bottom, no gap between rows.
struct Image {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// An icon the build embeds as raw RGBA (the Linux backend's source of the default window icon).
struct EmbeddedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;
};

// Turns a 32-bit top-down blue-green-red-alpha colour bitmap into RGBA, in place. When every alpha byte
// is 0 the icon carries no transparency of its own and `mask` (the same layout, read the same way)
// decides: alpha 255 where the mask pixel's first byte is 0, else 0. Any non-zero alpha keeps the
// bitmap's alpha as it is.
void icon_bitmap_to_rgba(std::span<std::uint8_t> bgra, std::span<const std::uint8_t> mask);

// Makes the application's default window icon. Windows: from the executable's icon resource 32512 at
// the system's large-icon size (`embedded` is not used). Linux: a copy of `embedded`.
Result<Image> load_default_window_icon(const EmbeddedImage& embedded);

}  // namespace platform
