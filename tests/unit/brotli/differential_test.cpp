// Streams made by the reference encoder at every quality and several window sizes decode to their
// input, and only within the output limit.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "brotli/decode.hpp"
#include "reference.hpp"

namespace brotli_test {
namespace {

using Case = std::tuple<Content, std::size_t, int, int>;  // content, size, quality, window bits

class Differential : public ::testing::TestWithParam<Case> {};

TEST_P(Differential, DecodesToTheInput) {
  const auto [content, size, quality, window_bits] = GetParam();
  const Bytes input = make_input(content, size, static_cast<unsigned>(size) + static_cast<unsigned>(quality));
  const Bytes stream = reference_encode(input, quality, window_bits, content);

  const brotli::DecodeResult decoded = brotli::decode(stream, input.size());
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  EXPECT_TRUE(decoded.bytes() == input) << "decoded " << decoded.bytes().size() << " bytes, expected " << input.size();

  if (!input.empty()) {
    const brotli::DecodeResult limited = brotli::decode(stream, input.size() - 1);
    EXPECT_FALSE(limited.ok());
  }
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  const auto [content, size, quality, window_bits] = info.param;
  return std::string(content == Content::text ? "text" : "random") + "_" + std::to_string(size) + "B_q" +
         std::to_string(quality) + "_w" + std::to_string(window_bits);
}

// 0 B, 1 B, a few KiB and 1 MiB; every quality; the smallest, the default-ish and the largest windows.
INSTANTIATE_TEST_SUITE_P(AllQualitiesAndWindows, Differential,
                         ::testing::Combine(::testing::Values(Content::random, Content::text),
                                            ::testing::Values(std::size_t{0}, std::size_t{1}, std::size_t{5000},
                                                              std::size_t{1} << 20),
                                            ::testing::Range(0, 12), ::testing::Values(10, 16, 22, 24)),
                         case_name);

}  // namespace
}  // namespace brotli_test
