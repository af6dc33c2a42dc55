// A decoder for the brotli compressed data format (RFC 7932), written for whole in-memory streams.
// The caller bounds the output; a stream that would produce more is refused before it is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace brotli {

// The decoded bytes, or a printable reason why the stream was refused.
class [[nodiscard]] DecodeResult {
 public:
  static DecodeResult success(std::vector<std::uint8_t> bytes) { return DecodeResult(std::move(bytes), {}, true); }
  static DecodeResult failure(std::string error) { return DecodeResult({}, std::move(error), false); }

  bool ok() const noexcept { return ok_; }
  explicit operator bool() const noexcept { return ok(); }

  // Meaningful only when ok().
  const std::vector<std::uint8_t>& bytes() const& noexcept { return bytes_; }
  std::vector<std::uint8_t>&& bytes() && noexcept { return std::move(bytes_); }

  // Empty when ok().
  const std::string& error() const noexcept { return error_; }

 private:
  DecodeResult(std::vector<std::uint8_t> bytes, std::string error, bool ok)
      : bytes_(std::move(bytes)), error_(std::move(error)), ok_(ok) {}

  std::vector<std::uint8_t> bytes_;
  std::string error_;
  bool ok_;
};

// Decodes one complete brotli stream. Fails on a malformed or truncated stream, on bytes after its
// end, and on a stream whose output would be longer than `max_output` bytes.
DecodeResult decode(std::span<const std::uint8_t> input, std::size_t max_output);

}  // namespace brotli
