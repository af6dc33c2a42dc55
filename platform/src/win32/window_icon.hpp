// A window icon made from an RGBA image, for WM_SETICON.
#pragma once

#include "platform/icon.hpp"
#include "unique_handle.hpp"

namespace platform::win32 {

// An icon of the image's size with its alpha channel, or an empty handle when the system refuses one.
IconHandle make_window_icon(const Image& image);

}  // namespace platform::win32
