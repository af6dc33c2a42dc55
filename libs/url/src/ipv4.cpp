// The IPv4 parser of the URL Standard, which also reads the octal, hexadecimal and
// fewer-than-four-part forms that inet_aton accepts.
#include <charconv>

#include "ascii.hpp"
#include "ip_address.hpp"

namespace url::detail {
namespace {

constexpr std::size_t max_parts = 4;

struct Ipv4Number {
  std::uint64_t value;  // saturates: anything above 2^32 only needs to be known as too large
};

// The IPv4 number parser (without the validation-error flag, which does not change the result).
std::optional<Ipv4Number> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  if (input.empty()) return Ipv4Number{0};
  std::uint64_t value = 0;
  constexpr std::uint64_t saturated = std::uint64_t{1} << 40;
  for (char c : input) {
    int digit;
    if (radix == 16 && is_ascii_hex_digit(c)) {
      digit = hex_value(c);
    } else if (is_ascii_digit(c) && c - '0' < radix) {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = value >= saturated ? saturated : value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
  }
  return Ipv4Number{value};
}

// Strictly splits on '.': fills at most max_parts + 1 parts and returns the number of all parts.
std::size_t split_parts(std::string_view input, std::string_view (&parts)[max_parts + 1]) {
  std::size_t count = 0;
  for (std::size_t start = 0;; ++count) {
    const std::size_t dot = input.find('.', start);
    if (count <= max_parts) parts[count] = input.substr(start, dot - start);
    if (dot == std::string_view::npos) return count + 1;
    start = dot + 1;
  }
}

}  // namespace

bool ends_in_a_number(std::string_view input) {
  if (!input.empty() && input.back() == '.') {
    input.remove_suffix(1);
    if (input.empty()) return false;  // the only part was the empty one
  }
  // Most domains end in a letter that no number form has: no need to look further.
  const char final = input.back();
  if (!is_ascii_hex_digit(final) && final != 'x' && final != 'X') return false;
  const std::size_t dot = input.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  std::string_view parts[max_parts + 1];
  std::size_t count = split_parts(input, parts);
  if (count > max_parts + 1) return std::nullopt;     // too many parts even without a trailing dot
  if (parts[count - 1].empty() && count > 1) --count;  // a trailing dot is allowed
  if (count > max_parts) return std::nullopt;
  std::uint64_t numbers[max_parts];
  for (std::size_t i = 0; i < count; ++i) {
    const auto n = parse_ipv4_number(parts[i]);
    if (!n) return std::nullopt;
    numbers[i] = n->value;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  if (numbers[count - 1] >= (std::uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
  std::uint64_t ipv4 = numbers[count - 1];
  for (std::size_t i = 0; i + 1 < count; ++i) ipv4 += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(ipv4);
}

void serialize_ipv4(std::uint32_t address, std::string& out) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    char digits[4];
    const auto result = std::to_chars(digits, digits + sizeof digits, (address >> shift) & 0xFF);
    out.append(digits, result.ptr);
    if (shift > 0) out.push_back('.');
  }
}

}  // namespace url::detail
