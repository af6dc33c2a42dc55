// brotli-decode: decodes one brotli stream (RFC 7932) from standard input to standard output.
// Exits 1 with the reason on standard error when the stream is refused.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <limits>
#include <vector>

#include "brotli/decode.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main() {
#ifdef _WIN32
  // Bytes, not text: no line-end translation on either stream.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::vector<std::uint8_t> input;
  std::uint8_t buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) input.insert(input.end(), buffer, buffer + n);
  if (std::ferror(stdin)) {
    std::cerr << "brotli-decode: cannot read standard input\n";
    return 1;
  }
  const brotli::DecodeResult result = brotli::decode(input, std::numeric_limits<std::size_t>::max());
  if (!result.ok()) {
    std::cerr << "brotli-decode: " << result.error() << '\n';
    return 1;
  }
  const std::vector<std::uint8_t>& bytes = result.bytes();
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
    std::cerr << "brotli-decode: cannot write standard output\n";
    return 1;
  }
  return 0;
}
