/*
 * Asks a window for its big and small icons with WM_GETICON and turns each handle into JSON
 * fields. GetIconInfo supplies bitmap copies, GetDIBits converts the colour one to 32-bit pixels,
 * and these are written out as hex text. A missing icon becomes null, while a failed GetIconInfo
 * call is reported as an error code inside the icon's object. The system's icon sizes are read
 * separately.
 */
#include "window_icon.hpp"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace fake_webview2 {
namespace {

// Deletes the bitmaps GetIconInfo hands out, which belong to the caller.
struct IconBitmaps {
  // Zeroed handles let the destructor run harmlessly when GetIconInfo fails.
  ICONINFO info{};
  ~IconBitmaps() {
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  }
};

// Reorders each pixel from the DIB's blue, green, red, alpha to red, green, blue, alpha: bytes 00
// 80 ff ff become "ff8000ff".
std::string hex_rgba(const std::vector<std::uint8_t>& bgra) {
  constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bgra.size() * 2);
  for (std::size_t p = 0; p + 3 < bgra.size(); p += 4) {
    for (const std::size_t channel : {p + 2, p + 1, p, p + 3}) {
      out += digits[bgra[channel] >> 4];
      out += digits[bgra[channel] & 0xF];
    }
  }
  return out;
}

// The colour bitmap as the icon's owner would read it: 32 bits per pixel, BI_RGB, rows top to bottom.
bool read_colour(HBITMAP bitmap, int width, int height, std::vector<std::uint8_t>& bgra) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height asks for a top-down DIB; a positive one would put the bottom row first.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // Four bytes per pixel keep rows DWORD-aligned, so no padding is needed.
  bgra.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  const HDC dc = GetDC(nullptr);
  const int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), bgra.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  return rows == height;
}

JsonObject describe_icon(HICON icon) {
  JsonObject fields;
  IconBitmaps bitmaps;
  if (!GetIconInfo(icon, &bitmaps.info)) {
    return fields.add("GetIconInfo_error", static_cast<std::uint64_t>(GetLastError()));
  }
  if (bitmaps.info.hbmColor == nullptr) {
    // A monochrome icon keeps image and mask stacked in one bitmap of twice the height.
    BITMAP mask{};
    GetObjectW(bitmaps.info.hbmMask, sizeof mask, &mask);
    // A 32x64 mask therefore reports a height of 32.
    return fields.add("width", mask.bmWidth).add("height", mask.bmHeight / 2).add_null("rgba");
  }
  BITMAP colour{};
  GetObjectW(bitmaps.info.hbmColor, sizeof colour, &colour);
  // The depth is the source bitmap's own, not that of the 32-bit conversion.
  fields.add("width", colour.bmWidth)
      .add("height", colour.bmHeight)
      .add("colour_bits_per_pixel", static_cast<unsigned>(colour.bmBitsPixel));
  std::vector<std::uint8_t> bgra;
  // The size checks come first because read_colour casts both dimensions to unsigned for its
  // buffer size.
  if (colour.bmWidth <= 0 || colour.bmHeight <= 0 ||
      !read_colour(bitmaps.info.hbmColor, colour.bmWidth, colour.bmHeight, bgra)) {
    return fields.add_null("rgba");
  }
  return fields.add("rgba", std::string_view(hex_rgba(bgra)));
}

JsonObject& add_icon(JsonObject& fields, std::string_view key, HWND window, WPARAM which) {
  const auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, which, 0));
  return icon == nullptr ? fields.add_null(key) : fields.add(key, describe_icon(icon));
}

}  // namespace

JsonObject observe_window_icons(HWND window) {
  JsonObject fields;
  add_icon(fields, "ICON_BIG", window, ICON_BIG);
  add_icon(fields, "ICON_SMALL", window, ICON_SMALL);
  return fields;
}

JsonObject icon_metrics() {
  JsonObject fields;
  fields.add("SM_CXICON", GetSystemMetrics(SM_CXICON))
      .add("SM_CYICON", GetSystemMetrics(SM_CYICON))
      .add("SM_CXSMICON", GetSystemMetrics(SM_CXSMICON))
      .add("SM_CYSMICON", GetSystemMetrics(SM_CYSMICON));
  return fields;
}

}  // namespace fake_webview2
