// Fuzzes Semantic Versioning 2.0.0 parsing and precedence. The input is two lines; each must parse
// exactly when semver.org's grammar (its regular expression) accepts it and every number fits 64 bits,
// print back as written, and the two must order as the standard's precedence rules (item 11) say,
// worked out here on the text.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "semver/semver.hpp"
#include "text_reference.hpp"

using fuzz_reference::require;

namespace {

// Builds a second reading of each text that keeps every number as its digits, so a value too large
// for 64 bits is still seen whole and can be refused. reference_parse applies the grammar first
// and the size limit second, and reference_precedence orders two such readings. The entry point
// holds the verdict, the printed form and the order of the semver library against them, and a
// mismatch goes to require, which aborts the run. Precedence is compared only when both texts were
// accepted.
struct TextVersion {
  std::string major, minor, patch;
  std::vector<std::string> pre_release;
};

// Also true for an empty string, but the grammar lets no empty identifier through. It also refuses
// leading zeros in all-digit identifiers, which compare_numbers depends on.
bool is_number(const std::string& s) { return s.find_first_not_of("0123456789") == std::string::npos; }

// Decimal texts without leading zeros: the longer is larger, else the first differing digit decides.
std::strong_ordering compare_numbers(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() <=> b.size();
  const int c = a.compare(b);
  return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

// The limit is 2^64 - 1, which has 20 digits. A 19-digit text passes on length alone, while
// 18446744073709551616 has the same length and fails on its last digit.
bool fits_64_bits(const std::string& digits) {
  return compare_numbers(digits, "18446744073709551615") != std::strong_ordering::greater;
}

std::optional<TextVersion> reference_parse(const std::string& text) {
  // https://semver.org/#is-there-a-suggested-regular-expression-regex-to-check-a-semver-string
  static const std::regex grammar(
      R"(^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)(?:-((?:0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*)(?:\.(?:0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*))*))?(?:\+([0-9a-zA-Z-]+(?:\.[0-9a-zA-Z-]+)*))?$)");
  std::smatch m;
  if (!std::regex_match(text, m, grammar)) return std::nullopt;
  // Group 5, the build metadata, is matched but not kept because it has no part in precedence:
  // 1.0.0+a and 1.0.0+b must compare equal.
  TextVersion v{m.str(1), m.str(2), m.str(3), {}};
  if (m[4].matched) {
    // The added dot closes the last identifier like the others: "alpha.1" becomes "alpha.1." and
    // gives "alpha" and "1". Without it the last one would be lost.
    const std::string pre = m.str(4) + ".";
    for (std::size_t at = 0, dot; (dot = pre.find('.', at)) != std::string::npos; at = dot + 1) {
      v.pre_release.push_back(pre.substr(at, dot - at));
    }
  }
  for (const std::string* n : {&v.major, &v.minor, &v.patch}) {
    if (!fits_64_bits(*n)) return std::nullopt;
  }
  // Only all-digit identifiers have a size limit; 99999999999999999999a counts as text and stays
  // valid.
  for (const std::string& id : v.pre_release) {
    if (is_number(id) && !fits_64_bits(id)) return std::nullopt;
  }
  return v;
}

std::strong_ordering reference_precedence(const TextVersion& a, const TextVersion& b) {
  if (auto c = compare_numbers(a.major, b.major); c != 0) return c;
  if (auto c = compare_numbers(a.minor, b.minor); c != 0) return c;
  if (auto c = compare_numbers(a.patch, b.patch); c != 0) return c;
  if (a.pre_release.empty() || b.pre_release.empty()) {
    // false orders before true, so 1.0.0-rc against 1.0.0 compares false with true and gives less.
    // Two versions without a pre-release give equal.
    return a.pre_release.empty() <=> b.pre_release.empty();  // without a pre-release is higher
  }
  for (std::size_t i = 0; i < a.pre_release.size() && i < b.pre_release.size(); ++i) {
    const std::string& x = a.pre_release[i];
    const std::string& y = b.pre_release[i];
    std::strong_ordering c = std::strong_ordering::equal;
    // Numeric identifiers compare by value, so 2 precedes 11, and rank below those with a letter
    // or hyphen. Two of the latter compare in ASCII order, so "Beta" precedes "alpha".
    if (is_number(x) && is_number(y)) c = compare_numbers(x, y);
    else if (is_number(x) != is_number(y)) c = is_number(x) ? std::strong_ordering::less : std::strong_ordering::greater;
    else c = x.compare(y) < 0 ? std::strong_ordering::less : x.compare(y) > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
    if (c != 0) return c;
  }
  // Reached when all shared identifiers are equal; the longer list is then higher, so alpha
  // precedes alpha.1.
  return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Returning -1 also tells libFuzzer to keep the input out of its corpus.
  if (size > 256) return -1;  // std::regex recurses per character
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  // Without a newline the whole input serves as both texts, so an accepted version is compared
  // with itself and must come out equal.
  const std::string texts[2] = {input.substr(0, newline),
                                newline == std::string::npos ? input : input.substr(newline + 1)};
  std::optional<semver::Version> ours[2];
  std::optional<TextVersion> theirs[2];
  for (int i = 0; i < 2; ++i) {
    const semver::ParseResult parsed = semver::parse(texts[i]);
    theirs[i] = reference_parse(texts[i]);
    require(parsed.ok() == theirs[i].has_value(), "accepted or refused");
    if (!parsed.ok()) {
      require(parsed.error().position() <= texts[i].size(), "error position inside the text");
      continue;
    }
    ours[i] = parsed.value();
    require(ours[i]->to_string() == texts[i], "printed back as written");
  }
  if (ours[0] && ours[1]) {
    const std::strong_ordering expected = reference_precedence(*theirs[0], *theirs[1]);
    require((*ours[0] <=> *ours[1]) == expected, "precedence");
    // Comparing 0 with the expected order swaps less and greater and leaves equal as it is.
    require((*ours[1] <=> *ours[0]) == (0 <=> expected), "precedence reversed");
    require((*ours[0] == *ours[1]) == (expected == 0), "equality");
  }
  return 0;
}
