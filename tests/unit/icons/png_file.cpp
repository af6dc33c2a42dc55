/*
 * Splits PNG and icon files into their parts without decoding any pixels. Both readers check that
 * a part lies inside the input before they read it, and throw when it is cut off or out of range.
 * Chunk data and icon images are handed out as views into the caller's bytes, so that buffer must
 * outlive the result.
 */
#include "png_file.hpp"

#include <array>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace icons {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG stores numbers with the highest byte first. The callers check the bounds; nothing is checked
// here. Each shifted byte is widened first, since a shift by 24 could overflow a signed int.
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
// Icon files store the lowest byte first: the bytes 16 01 00 00 give 0x16 + 0x100 = 278.
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return le16(b, at) | (std::uint32_t{le16(b, at + 2)} << 16);
}

// CRC-32 as PNG (ISO 3309) defines it, over the chunk type and data.
std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
  // Built once, on the first call, and shared by all later ones.
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (auto byte : bytes) c = table[(c ^ byte) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void require(bool condition, const std::string& what) {
  if (!condition) throw std::runtime_error(what);
}

}  // namespace

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

PngStructure read_png_structure(std::span<const std::uint8_t> bytes) {
  require(bytes.size() >= kSignature.size() && std::equal(kSignature.begin(), kSignature.end(), bytes.begin()),
          "no PNG signature");
  PngStructure png;
  std::size_t at = kSignature.size();
  while (at < bytes.size()) {
    // The smallest chunk has 12 bytes: length, type and checksum at 4 each. This check also keeps
    // the subtraction in the next one from wrapping.
    require(bytes.size() - at >= 12, "chunk header cut off");
    const std::uint32_t length = be32(bytes, at);
    require(length <= bytes.size() - at - 12, "chunk data cut off");
    const auto typed = bytes.subspan(at + 4, 4 + length);
    // The checksum covers type and data but not the length. A mismatch is recorded in the chunk
    // instead of thrown, so callers can still look at a damaged file.
    PngChunk chunk{std::string(typed.begin(), typed.begin() + 4), typed.subspan(4), crc32(typed) == be32(bytes, at + 8 + length)};
    at += 12 + length;
    const bool end = chunk.type == "IEND";
    png.chunks.push_back(chunk);
    // Whatever follows IEND is only counted, not parsed. Without an IEND the loop runs to the end
    // of the input and the count is 0.
    if (end) break;
  }
  png.trailing_bytes = bytes.size() - at;
  // The header is filled in only when the first chunk is an IHDR of 13 bytes, two 4-byte numbers
  // and five single bytes. Otherwise it keeps its initial state and nothing is thrown.
  if (!png.chunks.empty() && png.chunks.front().type == "IHDR" && png.chunks.front().data.size() == 13) {
    const auto h = png.chunks.front().data;
    png.header = {be32(h, 0), be32(h, 4), h[8], h[9], h[10], h[11], h[12]};
  }
  return png;
}

IcoFile read_ico(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kHeaderSize = 6, kEntrySize = 16;
  require(bytes.size() >= kHeaderSize, "icon file header cut off");
  IcoFile ico{le16(bytes, 0), le16(bytes, 2), {}};
  const std::size_t count = le16(bytes, 4);
  // Covers the whole directory before any entry is read: 4 images need 6 + 4 * 16 = 70 bytes.
  require(bytes.size() >= kHeaderSize + count * kEntrySize, "icon directory cut off");
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kHeaderSize + i * kEntrySize;
    IcoEntry e{bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3], le16(bytes, at + 4), le16(bytes, at + 6),
               le32(bytes, at + 8), le32(bytes, at + 12), {}};
    // The offset is tested first so that the subtraction cannot wrap, and no sum of offset and
    // size is formed that could overflow.
    require(e.offset <= bytes.size() && e.size <= bytes.size() - e.offset,
            "image " + std::to_string(i + 1) + " lies outside the icon file");
    e.image = bytes.subspan(e.offset, e.size);
    ico.entries.push_back(e);
  }
  return ico;
}

}  // namespace icons
