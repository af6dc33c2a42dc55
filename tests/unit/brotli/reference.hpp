// Debian's reference brotli library as the other side of the differential tests: it makes the
// streams, and its decoder says what a correct decoder must accept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brotli_test {

using Bytes = std::vector<std::uint8_t>;

enum class Content { random, text };

// A stream the reference encoder makes of `input` (text mode for text, generic otherwise).
Bytes reference_encode(std::span<const std::uint8_t> input, int quality, int window_bits, Content content);

// What the reference decoder makes of `stream`: the output, or nothing when it refuses the stream,
// when bytes follow the stream's end, or when the output would exceed `max_output`.
std::optional<Bytes> reference_decode(std::span<const std::uint8_t> stream, std::size_t max_output);

// Inputs made from a fixed seed: random bytes, or English-like text with some non-ASCII words.
Bytes make_input(Content content, std::size_t size, unsigned seed);

}  // namespace brotli_test
