// Decoding speed of our brotli decoder beside the reference decoder (Debian's libbrotlidec) on the
// same streams in one run: text, HTML and binary, each compressed at quality 5 and 11 (window 22).
#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "brotli/decode.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// Compresses each corpus with the reference encoder at two qualities and times both decoders on
// the resulting stream. For every stream, main first checks that our decoder restores the input
// exactly, so a wrong result ends the run with status 1 before any speed is printed for it.
// measure then runs each decoder as a callable, and the ratio of the two speeds feeds the lowest
// ratio reported at the end.
struct Corpus {
  const char* name;
  std::vector<std::string> files;
};

Bytes read_files(const std::vector<std::string>& files, std::size_t limit) {
  Bytes all;
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "brotli_bench: cannot read %s (scripts/setup installs it)\n", file.c_str());
      std::exit(1);
    }
    all.insert(all.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The limit applies to the joined bytes, not to each file, so a long early file can push later
  // ones out.
  if (all.size() > limit) all.resize(limit);
  return all;
}

Bytes encode(const Bytes& input, int quality) {
  // On the way in, size is the capacity of out; the encoder replaces it with the compressed
  // length, which the resize below relies on.
  std::size_t size = BrotliEncoderMaxCompressedSize(input.size());
  Bytes out(size);
  if (!BrotliEncoderCompress(quality, 22, BROTLI_MODE_GENERIC, input.size(), input.data(), &size, out.data())) {
    std::fprintf(stderr, "brotli_bench: the reference encoder failed\n");
    std::exit(1);
  }
  out.resize(size);
  return out;
}

// Best throughput of several timed rounds, in MB/s of decoded output.
template <class Decode>
double measure(std::size_t output_size, Decode decode) {
  double best = 0;
  for (int round = 0; round < 7; ++round) {
    int reps = 0;
    const auto start = Clock::now();
    auto now = start;
    // Testing the time after the call guarantees at least one decode per round, however slow it
    // is, and elapsed time covers whole calls only.
    do {
      decode();
      ++reps;
      now = Clock::now();
    } while (now - start < std::chrono::milliseconds(150));
    const double seconds = std::chrono::duration<double>(now - start).count();
    // For example, 4,194,304 bytes decoded 8 times in 0.16 s give 209.7 MB/s.
    best = std::max(best, static_cast<double>(output_size) * reps / seconds / 1e6);
  }
  return best;
}

}  // namespace

int main() {
  const std::vector<Corpus> corpora{
      // The licence texts of Debian's base-files, English prose.
      {"text", {"/usr/share/common-licenses/GPL-3", "/usr/share/common-licenses/GPL-2",
                "/usr/share/common-licenses/GPL-1", "/usr/share/common-licenses/LGPL-3",
                "/usr/share/common-licenses/LGPL-2.1", "/usr/share/common-licenses/LGPL-2",
                "/usr/share/common-licenses/GFDL-1.3", "/usr/share/common-licenses/GFDL-1.2",
                "/usr/share/common-licenses/Apache-2.0", "/usr/share/common-licenses/MPL-2.0",
                "/usr/share/common-licenses/MPL-1.1", "/usr/share/common-licenses/Artistic",
                "/usr/share/common-licenses/CC0-1.0", "/usr/share/common-licenses/BSD"}},
      // Unicode's test pages (Debian's unicode-data): HTML with long tables.
      {"html", {"/usr/share/unicode/auxiliary/LineBreakTest.html", "/usr/share/unicode/auxiliary/WordBreakTest.html"}},
      // A program (Debian's cmake): machine code and data.
      {"binary", {"/usr/bin/cmake"}},
  };
  constexpr std::size_t corpus_limit = std::size_t{4} << 20;

  std::printf("%-7s %-3s %10s %10s %12s %12s %7s\n", "corpus", "q", "input", "stream", "ours MB/s", "libbrotli", "ratio");
  double worst = 1e9;
  for (const Corpus& corpus : corpora) {
    const Bytes input = read_files(corpus.files, corpus_limit);
    for (const int quality : {5, 11}) {
      const Bytes stream = encode(input, quality);
      // The reference decoder reuses this buffer in every repetition, while brotli::decode returns
      // a new vector, so our time includes allocating the output.
      Bytes reference_out(input.size());

      // The exact input size is enough as the limit, because the decoder refuses only output
      // longer than it.
      const brotli::DecodeResult check = brotli::decode(stream, input.size());
      if (!check.ok() || check.bytes() != input) {
        std::fprintf(stderr, "brotli_bench: our decoder got %s wrong\n", corpus.name);
        return 1;
      }
      const double ours = measure(input.size(), [&] {
        const brotli::DecodeResult r = brotli::decode(stream, input.size());
        if (!r.ok()) std::exit(1);
      });
      const double theirs = measure(input.size(), [&] {
        // Set again for each call, since the decoder overwrites the capacity with the number of
        // bytes it produced.
        std::size_t size = reference_out.size();
        if (BrotliDecoderDecompress(stream.size(), stream.data(), &size, reference_out.data()) != BROTLI_DECODER_RESULT_SUCCESS) {
          std::exit(1);
        }
      });
      // Above 1 means our decoder is faster; the minimum keeps the least favourable corpus and
      // quality.
      worst = std::min(worst, ours / theirs);
      std::printf("%-7s %-3d %10zu %10zu %12.1f %12.1f %7.2f\n", corpus.name, quality, input.size(), stream.size(), ours,
                  theirs, ours / theirs);
    }
  }
  std::printf("lowest ratio (ours / libbrotlidec): %.2f (goal: at least 0.90)\n", worst);
  return 0;
}
