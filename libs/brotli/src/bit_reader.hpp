// The bit input of RFC 7932 section 2: bytes are consumed in order, each from its least significant
// bit. Reads past the end yield zeros; overrun() tells whether any of them was actually used.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "failure.hpp"

namespace brotli::detail {

class BitReader {
 public:
  // The most bits one read may ask for; every refill leaves at least this many available.
  static constexpr unsigned max_read = 56;

  explicit BitReader(std::span<const std::uint8_t> input) : data_(input.data()), size_(input.size()) {}

  // Makes at least `n` (<= max_read) bits available.
  void ensure(unsigned n) {
    if (count_ < n) refill();
  }

  // The next `n` bits without consuming them; `n` must not exceed the bits available.
  std::uint32_t peek(unsigned n) const { return static_cast<std::uint32_t>(bits_ & ((std::uint64_t{1} << n) - 1)); }
  std::uint64_t window() const { return bits_; }
  void drop(unsigned n) {
    bits_ >>= n;
    count_ -= n;
  }

  std::uint32_t read(unsigned n) {
    ensure(n);
    const std::uint32_t value = peek(n);
    drop(n);
    return value;
  }

  // True when more bits were consumed than the input holds: the stream is truncated.
  bool overrun() const { return consumed_bits() > std::uint64_t{size_} * 8; }
  void check_not_truncated() const {
    if (overrun()) fail(Failure::truncated);
  }

  // Skips to the next byte boundary and returns the skipped bits, which a valid stream keeps zero.
  std::uint32_t align_to_byte() { return read(count_ & 7); }

  // Copies `n` whole bytes (the reader must be at a byte boundary); fails when the input is shorter.
  void copy_bytes(std::uint8_t* out, std::size_t n) {
    require_bytes(n);
    while (n > 0 && count_ >= 8) {
      *out++ = static_cast<std::uint8_t>(read(8));
      --n;
    }
    if (n == 0) return;
    // The buffered bits are used up; continue straight from the input.
    const std::size_t next = next_unbuffered_byte();
    std::memcpy(out, data_ + next, n);
    pos_ = next + n;
    bits_ = 0;
    count_ = 0;
  }
  void skip_bytes(std::size_t n) {
    require_bytes(n);
    while (n > 0 && count_ >= 8) {
      drop(8);
      --n;
    }
    if (n == 0) return;
    const std::size_t next = next_unbuffered_byte();
    pos_ = next + n;
    bits_ = 0;
    count_ = 0;
  }

  // Bytes of input left after the current (byte-aligned) position.
  std::size_t unread_bytes() const {
    const std::uint64_t consumed = (consumed_bits() + 7) / 8;
    return consumed >= size_ ? 0 : size_ - static_cast<std::size_t>(consumed);
  }

 private:
  void require_bytes(std::size_t n) const {
    const std::uint64_t consumed = consumed_bits();
    const std::uint64_t total = std::uint64_t{size_} * 8;
    if (consumed > total || (total - consumed) / 8 < n) fail(Failure::truncated);
  }
  std::uint64_t consumed_bits() const { return std::uint64_t{pos_} * 8 - count_; }
  std::size_t next_unbuffered_byte() const { return static_cast<std::size_t>(consumed_bits() / 8); }

  static std::uint64_t load_le64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = byteswap64(v);
    return v;
  }
  static constexpr std::uint64_t byteswap64(std::uint64_t v) {
    std::uint64_t r = 0;
    for (int i = 0; i < 8; ++i, v >>= 8) r = (r << 8) | (v & 0xFF);
    return r;
  }

  void refill() {
    if (pos_ <= size_ && size_ - pos_ >= 8) {
      // Loads eight bytes and keeps the whole ones that fit; the rest is loaded again next time.
      bits_ |= load_le64(data_ + pos_) << count_;
      pos_ += (63 - count_) >> 3;
      count_ |= 56;
      return;
    }
    while (count_ <= 56) {
      const std::uint64_t byte = pos_ < size_ ? data_[pos_] : 0;
      bits_ |= byte << count_;
      ++pos_;
      count_ += 8;
    }
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;  // next byte to load; may pass size_ (zeros are loaded then)
  std::uint64_t bits_ = 0;
  unsigned count_ = 0;  // bits available in bits_
};

}  // namespace brotli::detail
