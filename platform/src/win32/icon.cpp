// The default window icon on Windows: the executable's icon resource 32512 at the system's large-icon
// size, read back as a top-down 32-bit bitmap and turned into RGBA. The size is taken at the system's
// DPI: the icon is made on the context-creation thread before the process declares its DPI awareness,
// where GetSystemMetrics alone would give the 96-DPI size (32 pixels) on a scaled display.
#include <windows.h>

#include <string>
#include <vector>

#include "dpi.hpp"
#include "platform/icon.hpp"
#include "unique_handle.hpp"

namespace platform {
namespace {

constexpr WORD application_icon_resource = 32512;
constexpr int fallback_icon_metric = 32;

int icon_metric(int index) {
  const int metric = win32::system_metric_at_system_dpi(index);
  return metric < 1 ? fallback_icon_metric : metric;
}

// Reads `bitmap` as width x height 32-bit BI_RGB pixels, rows top to bottom.
Result<std::vector<std::uint8_t>> read_bitmap(HDC dc, HBITMAP bitmap, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // negative: top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  const int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  if (rows != height) return Error("failed to read the icon bitmap (GetDIBits copied " + std::to_string(rows) + " of " +
                                   std::to_string(height) + " rows)");
  return pixels;
}

}  // namespace

Result<Image> load_default_window_icon(const EmbeddedImage&) {
  const int width = icon_metric(SM_CXICON);
  const int height = icon_metric(SM_CYICON);
  // Both now lie between 1 and INT_MAX, the range the bitmap header's signed fields can hold.

  win32::IconHandle icon(static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                                       MAKEINTRESOURCEW(application_icon_resource), IMAGE_ICON,
                                                       width, height, LR_DEFAULTCOLOR)));
  if (!icon) return Error("failed to load the icon resource 32512 (error " + std::to_string(GetLastError()) + ")");

  ICONINFO parts{};
  if (!GetIconInfo(icon.get(), &parts)) {
    return Error("failed to read the icon's bitmaps (error " + std::to_string(GetLastError()) + ")");
  }
  const win32::BitmapHandle colour(parts.hbmColor);
  const win32::BitmapHandle mask(parts.hbmMask);
  if (!colour) return Error("monochrome icons are not supported");

  const win32::ScreenDc dc(GetDC(nullptr));
  if (!dc) return Error("failed to get a device context for the icon");
  Result<std::vector<std::uint8_t>> pixels = read_bitmap(dc.get(), colour.get(), width, height);
  if (!pixels) return pixels.error();
  std::vector<std::uint8_t> mask_pixels;
  bool any_alpha = false;
  for (std::size_t i = 3; i < pixels->size(); i += 4) any_alpha = any_alpha || (*pixels)[i] != 0;
  if (!any_alpha) {
    Result<std::vector<std::uint8_t>> read = read_bitmap(dc.get(), mask.get(), width, height);
    if (!read) return read.error();
    mask_pixels = std::move(read.value());
  }
  icon_bitmap_to_rgba(*pixels, mask_pixels);

  Image image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  image.rgba = std::move(pixels.value());
  return image;
}

}  // namespace platform
