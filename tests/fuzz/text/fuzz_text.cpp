// Fuzzes percent-decoding and the UTF-8/UTF-16 conversions of the platform core against the reference
// forms in support/text_reference.hpp: the bytes are taken as UTF-8 (or not), as UTF-16 code units in
// little-endian order, and as a request path to percent-decode.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/env.hpp"
#include "text/percent_decode.hpp"
#include "text_reference.hpp"

namespace ref = fuzz_reference;
using ref::require;

namespace {

void check_utf8(std::string_view bytes) {
  const ref::CodePoints expected = ref::decode_utf8(bytes);
  const bool valid = !ref::has_replacements(expected);
  require(platform::is_valid_utf8(bytes) == valid, "is_valid_utf8");
  const std::string lossy = platform::utf8_lossy(bytes);
  require(lossy == ref::encode_utf8(expected), "utf8_lossy");
  if (valid) require(lossy == bytes, "utf8_lossy changed valid UTF-8");
  require(platform::is_valid_utf8(lossy), "utf8_lossy gave invalid UTF-8");
  const std::u16string wide = platform::utf8_to_utf16(bytes);
  require(wide == ref::encode_utf16(expected), "utf8_to_utf16");
  // Back again: the strict way accepts what the lossy way produced and gives the same text.
  const std::optional<std::string> narrow = platform::utf16_to_utf8_strict(wide);
  require(narrow && *narrow == lossy, "utf16_to_utf8_strict after utf8_to_utf16");
}

void check_utf16(std::u16string_view units) {
  const ref::CodePoints expected = ref::decode_utf16(units);
  const std::string lossy = platform::utf16_to_utf8_lossy(units);
  require(lossy == ref::encode_utf8(expected), "utf16_to_utf8_lossy");
  const std::optional<std::string> strict = platform::utf16_to_utf8_strict(units);
  require(strict.has_value() == !ref::has_replacements(expected), "utf16_to_utf8_strict verdict");
  if (strict) {
    require(*strict == lossy, "utf16_to_utf8_strict text");
    require(platform::utf8_to_utf16(*strict) == units, "UTF-16 round trip");
  }
}

void check_percent_decode(std::string_view text) {
  const std::string decoded = platform::detail::percent_decode(text);
  require(decoded == ref::percent_decode(text), "percent_decode");
  // Every byte written as %XX (upper or lower case digits as the text's first byte says) comes back.
  static constexpr char upper[] = "0123456789ABCDEF";
  static constexpr char lower[] = "0123456789abcdef";
  const char* digits = !text.empty() && (text[0] & 1) ? lower : upper;
  std::string encoded;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    encoded += {'%', digits[b >> 4], digits[b & 15]};
  }
  require(platform::detail::percent_decode(encoded) == text, "percent_decode of a full encoding");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_utf8(bytes);
  std::u16string units;
  for (std::size_t i = 0; i + 1 < size; i += 2) units += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  check_utf16(units);
  check_percent_decode(bytes);
  return 0;
}
