// The window icon embedded into the Linux program: the 128-pixel emblem as raw RGBA, with the picture's
// broad traits (transparent corners, gold-to-bronze ring, blue disc, mint knot outlined in teal).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "window_icon.hpp"

namespace {

using Rgba = std::array<int, 4>;

class WindowIcon : public testing::Test {
 protected:
  Rgba at(std::uint32_t x, std::uint32_t y) const {
    const std::size_t i = (std::size_t{y} * icon_.width + x) * 4;
    return {icon_.rgba[i], icon_.rgba[i + 1], icon_.rgba[i + 2], icon_.rgba[i + 3]};
  }
  double distance_from_centre(std::uint32_t x, std::uint32_t y) const {
    const double c = icon_.width / 2.0;
    return std::hypot(x + 0.5 - c, y + 0.5 - c);
  }
  // Share of pixels whose colour lies within `tolerance` of `rgb` in every channel.
  double share_near(Rgba rgb, int tolerance) const {
    std::size_t n = 0;
    for (std::uint32_t y = 0; y < icon_.height; ++y) {
      for (std::uint32_t x = 0; x < icon_.width; ++x) {
        const Rgba p = at(x, y);
        if (std::abs(p[0] - rgb[0]) <= tolerance && std::abs(p[1] - rgb[1]) <= tolerance &&
            std::abs(p[2] - rgb[2]) <= tolerance && p[3] == 255) {
          ++n;
        }
      }
    }
    return static_cast<double>(n) / (icon_.width * icon_.height);
  }
  static int brightness(Rgba p) { return p[0] + p[1] + p[2]; }

  shell_icons::EmbeddedImage icon_ = shell_icons::window_icon();
};

TEST_F(WindowIcon, IsTheFullSizeRgbaImage) {
  EXPECT_EQ(icon_.width, 128u);
  EXPECT_EQ(icon_.height, 128u);
  EXPECT_EQ(icon_.rgba.size(), std::size_t{128} * 128 * 4);
}

TEST_F(WindowIcon, CornersOutsideTheRingAreTransparentAndTheEmblemOpaque) {
  ASSERT_EQ(icon_.rgba.size(), std::size_t{icon_.width} * icon_.height * 4);
  std::size_t clear = 0;
  for (std::uint32_t y = 0; y < icon_.height; ++y) {
    for (std::uint32_t x = 0; x < icon_.width; ++x) {
      const int alpha = at(x, y)[3];
      clear += alpha == 0;
      if (distance_from_centre(x, y) < 0.94 * icon_.width / 2) {
        ASSERT_EQ(alpha, 255) << "at " << x << "," << y;
      }
    }
  }
  for (auto [x, y] : {std::array{0u, 0u}, {127u, 0u}, {0u, 127u}, {127u, 127u}}) {
    EXPECT_EQ(at(x, y)[3], 0) << "corner " << x << "," << y;
  }
  const double share = static_cast<double>(clear) / (icon_.width * icon_.height);
  EXPECT_GT(share, 0.15);
  EXPECT_LT(share, 0.25);
}

TEST_F(WindowIcon, RingIsLightGoldAtTheTopAndDarkBronzeAtTheBottom) {
  const Rgba top = at(64, 3), bottom = at(64, 124);
  EXPECT_GT(top[0], top[2]) << "warm, not blue";
  EXPECT_GT(bottom[0], bottom[2]);
  EXPECT_GT(brightness(top), 600);
  EXPECT_LT(brightness(bottom), 300);
}

TEST_F(WindowIcon, DiscIsBlueAndDarkerBelow) {
  // Between the upper and the lower arms of the X, on the vertical through the centre.
  const Rgba upper = at(64, 20), lower = at(64, 108);
  for (const Rgba& p : {upper, lower}) {
    EXPECT_GT(p[2], p[0]);
    EXPECT_GT(p[2], p[1]);
  }
  EXPECT_GT(brightness(upper), brightness(lower) + 150);
}

TEST_F(WindowIcon, KnotIsPaleMintOutlinedInDarkTeal) {
  EXPECT_GT(share_near({0xC9, 0xF7, 0xDF}, 24), 0.08);
  EXPECT_GT(share_near({0x0B, 0x4D, 0x4A}, 24), 0.03);
}

}  // namespace
