// libFuzzer target: our decoder on arbitrary bytes must never crash, hang or pass the output limit,
// and must accept exactly the streams Debian's reference decoder accepts, with the same output.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "brotli/decode.hpp"
#include "reference.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t limit = 1 << 20;
  const std::span<const std::uint8_t> stream(data, size);
  const brotli::DecodeResult ours = brotli::decode(stream, limit);
  const std::optional<brotli_test::Bytes> theirs = brotli_test::reference_decode(stream, limit);
  if (ours.ok() != theirs.has_value()) {
    std::fprintf(stderr, "verdicts differ: ours %s, the reference %s\n", ours.ok() ? "accepts" : ours.error().c_str(),
                 theirs ? "accepts" : "refuses");
    std::abort();
  }
  if (ours.ok() && (ours.bytes() != *theirs || ours.bytes().size() > limit)) {
    std::fprintf(stderr, "outputs differ\n");
    std::abort();
  }
  return 0;
}
