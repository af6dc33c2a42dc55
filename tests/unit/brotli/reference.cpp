// The reference library's encoder and streaming decoder, and the deterministic test inputs.
#include "reference.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <array>
#include <memory>
#include <random>
#include <stdexcept>
#include <string_view>

namespace brotli_test {

// Hands the encoder the whole input at once and collects the stream in pieces of up to 64 KiB
// until the encoder reports that it has finished. Empty input still goes through the loop, since
// even an empty stream has bytes of its own.
Bytes reference_encode(std::span<const std::uint8_t> input, int quality, int window_bits, Content content) {
  // The deleter frees the encoder on each way out, including the throw below.
  std::unique_ptr<BrotliEncoderState, decltype(&BrotliEncoderDestroyInstance)> encoder(
      BrotliEncoderCreateInstance(nullptr, nullptr, nullptr), &BrotliEncoderDestroyInstance);
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_QUALITY, static_cast<std::uint32_t>(quality));
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_LGWIN, static_cast<std::uint32_t>(window_bits));
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_MODE, content == Content::text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC);
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_SIZE_HINT, static_cast<std::uint32_t>(input.size()));

  Bytes out;
  // These two live outside the loop because the encoder moves them forward as it consumes input;
  // resetting them each round would feed the same bytes again. The output pair is reset each
  // round, as the chunk is emptied every time.
  std::size_t available_in = input.size();
  const std::uint8_t* next_in = input.data();
  std::array<std::uint8_t, 1 << 16> chunk;
  while (!BrotliEncoderIsFinished(encoder.get())) {
    std::size_t available_out = chunk.size();
    std::uint8_t* next_out = chunk.data();
    if (!BrotliEncoderCompressStream(encoder.get(), BROTLI_OPERATION_FINISH, &available_in, &next_in, &available_out,
                                     &next_out, nullptr)) {
      throw std::runtime_error("the reference encoder failed");
    }
    // The encoder leaves next_out just past the last byte it wrote, so this range is exactly the
    // output of this round and may be empty.
    out.insert(out.end(), chunk.data(), next_out);
  }
  return out;
}

std::optional<Bytes> reference_decode(std::span<const std::uint8_t> stream, std::size_t max_output) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  Bytes out;
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  std::array<std::uint8_t, 1 << 16> chunk;
  for (;;) {
    std::size_t available_out = chunk.size();
    std::uint8_t* next_out = chunk.data();
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                                     &available_out, &next_out, nullptr);
    const std::size_t produced = chunk.size() - available_out;
    // Tested before appending, so out never holds more than max_output bytes and the subtraction
    // cannot wrap. With a limit of 1000 and nothing stored yet, a round that produces 1001 bytes
    // is refused.
    if (produced > max_output - out.size()) return std::nullopt;
    out.insert(out.end(), chunk.data(), chunk.data() + produced);
    switch (result) {
      // Success with input left over means bytes follow the end of the stream, which counts as a
      // refusal here.
      case BROTLI_DECODER_RESULT_SUCCESS: return available_in == 0 ? std::optional<Bytes>(std::move(out)) : std::nullopt;
      // Goes on with the enclosing for loop, which offers an emptied chunk. A request for more
      // input falls to the default case, because the first call was already given all there is.
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT: continue;
      default: return std::nullopt;  // an error, or input that ends too early
    }
  }
}

// The C++ standard fixes the output of mt19937 for a given seed, and plain remainders are used
// instead of library distributions, whose results may differ between implementations. The same
// arguments therefore give the same bytes everywhere.
Bytes make_input(Content content, std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes out;
  // Text can overshoot before it is trimmed: the longest word has 25 bytes and the longest gap 2,
  // so the excess is at most 26 and the buffer never has to grow.
  out.reserve(size + 32);
  if (content == Content::random) {
    while (out.size() < size) out.push_back(static_cast<std::uint8_t>(random() & 0xFF));
    return out;
  }
  // One literal is split before its final e, because a hex escape takes in all hex digits that
  // follow it and would swallow that letter.
  static constexpr std::array<std::string_view, 40> words{
      "the", "game", "window", "opens", "a", "page", "of", "time", "and", "shell", "which", "native", "players",
      "start", "is", "in", "that", "for", "with", "Talvenor", "remote", "browser", "data", "stays", "between", "runs",
      "folder", "user", "the", "\xc3\xa9t\xc3\xa9", "stra\xc3\x9f" "e", "\xe6\x97\xa5\xe6\x9c\xac", "<p>", "</p>",
      "https://example.com/play/", "version", "0.1.0", "errors", "written", "once"};
  static constexpr std::array<std::string_view, 6> punctuation{" ", " ", " ", ", ", ". ", ".\n"};
  while (out.size() < size) {
    // Word and gap are drawn in separate statements, which fixes the order in which they take
    // numbers from the generator.
    const std::string_view word = words[random() % words.size()];
    const std::string_view gap = punctuation[random() % punctuation.size()];
    out.insert(out.end(), word.begin(), word.end());
    out.insert(out.end(), gap.begin(), gap.end());
  }
  // Trims the overshoot to the exact size, which may cut the last word, or even a multi-byte
  // character, in the middle.
  out.resize(size);
  return out;
}

}  // namespace brotli_test
