// Streams written bit by bit: the parts of the format an encoder seldom or never produces (metadata,
// every window size, the reserved and padding bits, needless length nibbles, trailing bytes).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "brotli/decode.hpp"
#include "reference.hpp"

namespace brotli_test {
namespace {

// Fields are written least significant bit first, as RFC 7932 section 2 packs them.
class BitWriter {
 public:
  BitWriter& bits(unsigned count, std::uint32_t value) {
    for (unsigned i = 0; i < count; ++i, ++used_) {
      if (used_ % 8 == 0) bytes_.push_back(0);
      bytes_.back() |= static_cast<std::uint8_t>(((value >> i) & 1u) << (used_ % 8));
    }
    return *this;
  }
  BitWriter& align() {
    used_ = (used_ + 7) / 8 * 8;
    return *this;
  }
  BitWriter& raw(std::string_view text) {
    align();
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    used_ += text.size() * 8;
    return *this;
  }
  Bytes done() const { return bytes_; }

 private:
  Bytes bytes_;
  std::size_t used_ = 0;
};

// Window bits 16 (a single zero bit), then the meta-blocks.
BitWriter window16() { return std::move(BitWriter().bits(1, 0)); }
// The last meta-block, empty: ISLAST, ISLASTEMPTY.
BitWriter& last_empty(BitWriter& w) { return w.bits(1, 1).bits(1, 1); }
// An uncompressed meta-block of `text` (ISLAST 0, MNIBBLES 4, MLEN - 1, ISUNCOMPRESSED 1).
BitWriter& uncompressed(BitWriter& w, std::string_view text) {
  return w.bits(1, 0).bits(2, 0).bits(16, static_cast<std::uint32_t>(text.size() - 1)).bits(1, 1).raw(text);
}

struct Handmade {
  const char* name;
  Bytes stream;
  std::optional<std::string> output;  // nothing: the stream must be refused
};

std::vector<Handmade> handmade_streams() {
  std::vector<Handmade> cases;
  {
    BitWriter w = window16();
    cases.push_back({"only the last empty meta-block", last_empty(w).done(), ""});
  }
  {
    BitWriter w = window16();
    uncompressed(w, "hello, ");
    uncompressed(w, "world");
    cases.push_back({"two uncompressed meta-blocks", last_empty(w).done(), "hello, world"});
  }
  {
    // ISLAST 0, MNIBBLES code 3 (metadata), reserved 0, MSKIPBYTES 1, MSKIPLEN - 1 = 4, then 5 bytes.
    BitWriter w = window16();
    w.bits(1, 0).bits(2, 3).bits(1, 0).bits(2, 1).bits(8, 4).raw("skip!");
    uncompressed(w, "seen");
    cases.push_back({"metadata is skipped", last_empty(w).done(), "seen"});
  }
  {
    BitWriter w = window16();
    w.bits(1, 0).bits(2, 3).bits(1, 0).bits(2, 0).align();
    cases.push_back({"empty metadata", last_empty(w).done(), ""});
  }
  {
    BitWriter w = window16();
    w.bits(1, 0).bits(2, 3).bits(1, 1).bits(2, 0).align();
    cases.push_back({"metadata with the reserved bit set", last_empty(w).done(), std::nullopt});
  }
  {
    BitWriter w = window16();
    w.bits(1, 0).bits(2, 3).bits(1, 0).bits(2, 2).bits(16, 0x0004).raw("12345");
    cases.push_back({"metadata length with a needless zero byte", last_empty(w).done(), std::nullopt});
  }
  {
    // MNIBBLES 5 whose last nibble is zero.
    BitWriter w = window16();
    w.bits(1, 0).bits(2, 1).bits(20, 2).bits(1, 1).raw("abc");
    cases.push_back({"length with a needless zero nibble", last_empty(w).done(), std::nullopt});
  }
  {
    BitWriter w = window16();
    w.bits(1, 0).bits(2, 0).bits(16, 2).bits(1, 1).bits(3, 5).align().raw("abc");
    cases.push_back({"non-zero padding before uncompressed bytes", last_empty(w).done(), std::nullopt});
  }
  {
    BitWriter w = window16();
    last_empty(w).bits(1, 1);
    cases.push_back({"non-zero padding after the last meta-block", w.done(), std::nullopt});
  }
  {
    BitWriter w = window16();
    Bytes stream = last_empty(w).done();
    stream.push_back(0);
    cases.push_back({"a byte after the end of the stream", stream, std::nullopt});
  }
  {
    BitWriter w = window16();
    w.bits(1, 0).bits(2, 0).bits(16, 9).bits(1, 1).raw("abc");
    cases.push_back({"uncompressed bytes cut short", w.done(), std::nullopt});
  }
  {
    cases.push_back({"no input at all", Bytes{}, std::nullopt});
  }
  // Every window size: 1 bit 0 is 16; 1 + 3 bits n > 0 is 17 + n; 1 + 000 + 3 bits m is 17 (m = 0),
  // reserved (m = 1) or 8 + m.
  for (unsigned n = 1; n < 8; ++n) {
    BitWriter w;
    w.bits(1, 1).bits(3, n);
    uncompressed(w, "window " + std::to_string(17 + n));
    cases.push_back({"window bits 18 to 24", last_empty(w).done(), "window " + std::to_string(17 + n)});
  }
  for (unsigned m = 0; m < 8; ++m) {
    BitWriter w;
    w.bits(1, 1).bits(3, 0).bits(3, m);
    uncompressed(w, "small window");
    cases.push_back({m == 1 ? "the reserved window code" : "window bits 10 to 15 and 17", last_empty(w).done(),
                     m == 1 ? std::nullopt : std::optional<std::string>("small window")});
  }
  return cases;
}

TEST(Handmade, StreamsDecodeOrAreRefusedAsTheFormatSays) {
  for (const Handmade& c : handmade_streams()) {
    const brotli::DecodeResult ours = brotli::decode(c.stream, 1000);
    const std::optional<Bytes> theirs = reference_decode(c.stream, 1000);
    EXPECT_EQ(theirs.has_value(), c.output.has_value()) << c.name << ": the reference disagrees with the case";
    if (c.output) {
      ASSERT_TRUE(ours.ok()) << c.name << ": " << ours.error();
      EXPECT_EQ(std::string(ours.bytes().begin(), ours.bytes().end()), *c.output) << c.name;
    } else {
      EXPECT_FALSE(ours.ok()) << c.name;
    }
  }
}

}  // namespace
}  // namespace brotli_test
