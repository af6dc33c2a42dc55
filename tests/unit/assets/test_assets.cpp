/*
 * Turns byte vectors and whole files into strings that tests can compare with literal text. A file
 * that cannot be opened throws instead of reading as empty.
 */
#include "test_assets.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace assets_test {

std::string text_of(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace assets_test
