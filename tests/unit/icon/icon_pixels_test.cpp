// The icon pixel step: transparency from the mask when the colour bitmap has no alpha of its own,
// the bitmap's own alpha otherwise, and blue-green-red-alpha turned into red-green-blue-alpha.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/icon.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The name becomes part of the GoogleTest test name, so it must be unique and hold only letters,
// digits and underscores. Pixels and mask both use four bytes per pixel.
struct PixelCase {
  std::string name;
  Bytes bgra;
  Bytes mask;
  Bytes expected_rgba;
};

class IconPixels : public testing::TestWithParam<PixelCase> {};

TEST_P(IconPixels, ConvertsAsDescribed) {
  const PixelCase& c = GetParam();
  // The conversion works in place and the parameter is const, so it is given a copy.
  Bytes pixels = c.bgra;
  platform::icon_bitmap_to_rgba(pixels, c.mask);
  EXPECT_EQ(pixels, c.expected_rgba);
}

// In the first case all alphas are 0, so the mask decides: first byte 0 gives alpha 255, and 255
// gives 0. Red and blue are swapped even in pixels that end up transparent. The second case shows
// that a first byte of 1 is already enough for transparency. Once one alpha is not 0 the mask has
// no effect, which is why it may be empty in the fifth case.
const PixelCase cases[] = {
    {"AllAlphaZeroTakesTransparencyFromMask",
     {10, 20, 30, 0, /**/ 40, 50, 60, 0, /**/ 70, 80, 90, 0},
     {0, 0, 0, 0, /**/ 255, 255, 255, 0, /**/ 0, 0, 0, 0},
     {30, 20, 10, 255, /**/ 60, 50, 40, 0, /**/ 90, 80, 70, 255}},
    {"OnlyTheMaskPixelsFirstByteDecides",
     {1, 2, 3, 0, /**/ 4, 5, 6, 0},
     {0, 255, 255, 255, /**/ 1, 0, 0, 0},
     {3, 2, 1, 255, /**/ 6, 5, 4, 0}},
    {"AnyNonZeroAlphaKeepsEveryAlphaIncludingZero",
     {10, 20, 30, 0, /**/ 40, 50, 60, 128, /**/ 70, 80, 90, 255},
     {255, 255, 255, 255, /**/ 0, 0, 0, 0, /**/ 255, 255, 255, 255},
     {30, 20, 10, 0, /**/ 60, 50, 40, 128, /**/ 90, 80, 70, 255}},
    {"OneNonZeroAlphaAnywhereIgnoresTheMask",
     {0, 0, 0, 0, /**/ 0, 0, 0, 0, /**/ 0, 0, 0, 1},
     {0, 0, 0, 0, /**/ 0, 0, 0, 0, /**/ 0, 0, 0, 0},
     {0, 0, 0, 0, /**/ 0, 0, 0, 0, /**/ 0, 0, 0, 1}},
    {"BlueGreenRedAlphaBecomesRedGreenBlueAlpha",
     {0x11, 0x22, 0x33, 0x44, /**/ 0xFF, 0x00, 0x80, 0xFF},
     {},
     {0x33, 0x22, 0x11, 0x44, /**/ 0x80, 0x00, 0xFF, 0xFF}},
    {"EmptyImageStaysEmpty", {}, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, IconPixels, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<PixelCase>& info) { return info.param.name; });

}  // namespace
