// The colour image goes into a 32-bit top-down DIB section (blue-green-red-alpha, as Windows wants
// it); the AND mask is all zeros because the alpha channel alone decides what is drawn.
#include "window_icon.hpp"

#include <vector>

namespace platform::win32 {

IconHandle make_window_icon(const Image& image) {
  const std::size_t pixels = std::size_t{image.width} * image.height;
  if (pixels == 0 || image.rgba.size() != pixels * 4) return {};
  const int width = static_cast<int>(image.width);
  const int height = static_cast<int>(image.height);

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const ScreenDc dc(GetDC(nullptr));
  BitmapHandle colour(CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!colour || bits == nullptr) return {};
  auto* out = static_cast<std::uint8_t*>(bits);
  for (std::size_t p = 0; p < pixels; ++p) {
    const std::uint8_t* in = &image.rgba[p * 4];
    out[p * 4 + 0] = in[2];
    out[p * 4 + 1] = in[1];
    out[p * 4 + 2] = in[0];
    out[p * 4 + 3] = in[3];
  }
  // One bit per pixel, rows padded to 16 bits as CreateBitmap expects.
  const std::vector<std::uint8_t> zeros(static_cast<std::size_t>((width + 15) / 16 * 2) * height, 0);
  BitmapHandle mask(CreateBitmap(width, height, 1, 1, zeros.data()));
  if (!mask) return {};

  ICONINFO parts{};
  parts.fIcon = TRUE;
  parts.hbmMask = mask.get();
  parts.hbmColor = colour.get();
  // CreateIconIndirect copies both bitmaps; ours are released on return.
  return IconHandle(CreateIconIndirect(&parts));
}

}  // namespace platform::win32
