/*
 * Escaping alternates between copying a run of untouched bytes and writing one escaped byte;
 * decoding is a single pass that keeps malformed escapes as they are.
 */
#include "percent_encode.hpp"

#include "ascii.hpp"
#include "byte_scan.hpp"

namespace url::detail {

void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
  const std::uint8_t mask = encode_table::bit(set);
  for (std::size_t run = 0;;) {  // run: the start of the pending run of bytes that stay as they are
    const std::size_t i = find_class(bytes, run, encode_table::table, mask);
    // Copied before the end test, so a tail with nothing to escape still reaches the output.
    out.append(bytes.data() + run, i - run);
    if (i == bytes.size()) return;
    append_percent_encoded_byte(out, bytes[i]);
    run = i + 1;
  }
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // Decoded bytes are not rescanned: "%2541" yields "%41", not "A".
    if (input[i] == '%' && i + 2 < input.size() && is_ascii_hex_digit(input[i + 1]) &&
        is_ascii_hex_digit(input[i + 2])) {
      out.push_back(static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2])));
      i += 2;
    } else {
      out.push_back(input[i]);
    }
  }
  return out;
}

}  // namespace url::detail
