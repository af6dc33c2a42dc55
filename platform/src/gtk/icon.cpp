// The default window icon on Linux: the RGBA image the build embeds from the application icon.
#include <string>

#include "platform/icon.hpp"

namespace platform {

Result<Image> load_default_window_icon(const EmbeddedImage& embedded) {
  if (embedded.rgba.empty() || embedded.width == 0 || embedded.height == 0) {
    return Error("the build embeds no application icon");
  }
  const std::size_t expected = std::size_t{embedded.width} * embedded.height * 4;
  if (embedded.rgba.size() != expected) {
    return Error("the embedded application icon holds " + std::to_string(embedded.rgba.size()) +
                 " bytes, not the " + std::to_string(expected) + " of a " + std::to_string(embedded.width) +
                 " x " + std::to_string(embedded.height) + " RGBA image");
  }
  Image image;
  image.width = embedded.width;
  image.height = embedded.height;
  image.rgba.assign(embedded.rgba.begin(), embedded.rgba.end());
  return image;
}

}  // namespace platform
