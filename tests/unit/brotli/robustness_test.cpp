// Damaged streams: every one is refused or decoded exactly as the reference decoder decodes it, and
// never grows past the output limit. Run under AddressSanitizer and UndefinedBehaviorSanitizer in
// the fuzz configuration, this is also the memory-safety check.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "brotli/decode.hpp"
#include "reference.hpp"

namespace brotli_test {
namespace {

constexpr std::size_t limit = 1 << 20;

// Ours accepts exactly what the reference accepts, with the same output.
void expect_same_verdict(std::span<const std::uint8_t> stream, const std::string& what) {
  const brotli::DecodeResult ours = brotli::decode(stream, limit);
  const std::optional<Bytes> theirs = reference_decode(stream, limit);
  ASSERT_EQ(ours.ok(), theirs.has_value()) << what << ": ours says " << (ours.ok() ? "valid" : ours.error());
  if (theirs) {
    EXPECT_TRUE(ours.bytes() == *theirs) << what;
  } else {
    EXPECT_FALSE(ours.error().empty()) << what;
  }
}

struct Source {
  Content content;
  std::size_t size;
  int quality;
  int window_bits;
};
constexpr Source sources[] = {
    {Content::text, 3000, 1, 16}, {Content::text, 3000, 5, 22}, {Content::text, 3000, 11, 22},
    {Content::random, 700, 9, 10}, {Content::text, 40000, 11, 18},
};

TEST(Robustness, EveryTruncationIsRefused) {
  for (const Source& s : sources) {
    const Bytes stream = reference_encode(make_input(s.content, s.size, 7), s.quality, s.window_bits, s.content);
    for (std::size_t length = 0; length < stream.size(); ++length) {
      const brotli::DecodeResult decoded = brotli::decode(std::span(stream).first(length), limit);
      ASSERT_FALSE(decoded.ok()) << "q" << s.quality << ": a prefix of " << length << " of " << stream.size()
                                 << " bytes was accepted";
    }
  }
}

TEST(Robustness, BitFlipsAreJudgedAsTheReferenceJudgesThem) {
  std::mt19937 random(1);
  for (const Source& s : sources) {
    const Bytes stream = reference_encode(make_input(s.content, s.size, 11), s.quality, s.window_bits, s.content);
    // Every bit of the first 64 bytes (the headers and prefix codes), then random ones.
    const std::size_t header_bits = std::min<std::size_t>(stream.size(), 64) * 8;
    for (std::size_t n = 0; n < header_bits + 600; ++n) {
      const std::size_t bit = n < header_bits ? n : random() % (stream.size() * 8);
      Bytes damaged = stream;
      damaged[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
      std::string what = "q";
      what += std::to_string(s.quality);
      what += ", bit ";
      what += std::to_string(bit);
      expect_same_verdict(damaged, what);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(Robustness, GarbageIsJudgedAsTheReferenceJudgesIt) {
  std::mt19937 random(2);
  for (int n = 0; n < 3000; ++n) {
    Bytes garbage(1 + random() % 200);
    for (std::uint8_t& b : garbage) b = static_cast<std::uint8_t>(random());
    std::string what = "garbage ";
    what += std::to_string(n);
    expect_same_verdict(garbage, what);
    if (HasFatalFailure()) return;
  }
}

TEST(Robustness, OutputLimitIsNeverPassed) {
  // 1 MiB of one byte compresses to a few bytes that ask for a large output.
  const Bytes input(std::size_t{1} << 20, 'x');
  const Bytes stream = reference_encode(input, 11, 24, Content::text);
  ASSERT_LT(stream.size(), 100u);
  for (const std::size_t max_output : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, input.size() - 1}) {
    const brotli::DecodeResult decoded = brotli::decode(stream, max_output);
    ASSERT_FALSE(decoded.ok()) << max_output;
    EXPECT_EQ(decoded.error(), "the output would exceed the limit");
  }
  EXPECT_TRUE(brotli::decode(stream, input.size()).ok());
}

}  // namespace
}  // namespace brotli_test
