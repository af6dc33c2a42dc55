// Bounds-checked little-endian reads from a byte buffer, for the executable-file reader of the tests.
// Every read past the end throws, so a truncated or corrupt file fails the test with a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace pe {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t size() const { return bytes_.size(); }

  std::span<const std::uint8_t> slice(std::size_t offset, std::size_t length) const {
    if (offset > bytes_.size() || length > bytes_.size() - offset) {
      throw std::out_of_range("read of " + std::to_string(length) + " bytes at offset " +
                              std::to_string(offset) + " runs past the end (" +
                              std::to_string(bytes_.size()) + " bytes)");
    }
    return bytes_.subspan(offset, length);
  }

  std::uint8_t u8(std::size_t offset) const { return slice(offset, 1)[0]; }
  std::uint16_t u16(std::size_t offset) const { return static_cast<std::uint16_t>(le(offset, 2)); }
  std::uint32_t u32(std::size_t offset) const { return static_cast<std::uint32_t>(le(offset, 4)); }
  std::uint64_t u64(std::size_t offset) const { return le(offset, 8); }

  // A NUL-terminated 8-bit string starting at `offset`.
  std::string c_string(std::size_t offset) const {
    std::string text;
    for (std::uint8_t c = u8(offset); c != 0; c = u8(++offset)) {
      text.push_back(static_cast<char>(c));
    }
    return text;
  }

 private:
  std::uint64_t le(std::size_t offset, std::size_t width) const {
    const auto bytes = slice(offset, width);
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;) {
      value = (value << 8) | bytes[i];
    }
    return value;
  }

  std::span<const std::uint8_t> bytes_;
};

}  // namespace pe
