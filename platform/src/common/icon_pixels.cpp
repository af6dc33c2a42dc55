// The pixel step of making a window icon from an icon's colour and mask bitmaps, free of any
// windowing system so that it is tested natively.
#include <algorithm>
#include <cstddef>
#include <utility>

#include "platform/icon.hpp"

namespace platform {
namespace {

constexpr std::size_t bytes_per_pixel = 4;
constexpr std::size_t alpha_byte = 3;

bool has_own_alpha(std::span<const std::uint8_t> bgra) {
  for (std::size_t i = alpha_byte; i < bgra.size(); i += bytes_per_pixel) {
    if (bgra[i] != 0) return true;
  }
  return false;
}

}  // namespace

void icon_bitmap_to_rgba(std::span<std::uint8_t> bgra, std::span<const std::uint8_t> mask) {
  const std::size_t pixels = bgra.size() / bytes_per_pixel;
  // Icons drawn before alpha channels existed leave every alpha byte 0 and keep their transparency in
  // the AND mask: a 0 there means the pixel is drawn.
  if (!has_own_alpha(bgra)) {
    const std::size_t masked = std::min(pixels, mask.size() / bytes_per_pixel);
    for (std::size_t p = 0; p < masked; ++p) {
      bgra[p * bytes_per_pixel + alpha_byte] = mask[p * bytes_per_pixel] == 0 ? 255 : 0;
    }
  }
  for (std::size_t p = 0; p < pixels; ++p) {
    std::swap(bgra[p * bytes_per_pixel], bgra[p * bytes_per_pixel + 2]);
  }
}

}  // namespace platform
