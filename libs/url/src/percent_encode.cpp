#include "percent_encode.hpp"

#include "ascii.hpp"

namespace url::detail {

void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
  std::size_t run = 0;  // start of the pending run of bytes that stay as they are
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (in_encode_set(bytes[i], set)) {
      out.append(bytes.data() + run, i - run);
      append_percent_encoded_byte(out, bytes[i]);
      run = i + 1;
    }
  }
  out.append(bytes.data() + run, bytes.size() - run);
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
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
