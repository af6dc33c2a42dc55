#include "nfc.hpp"

#include <algorithm>
#include <vector>

#include "unicode_tables.hpp"

namespace url::detail {
namespace {

// Hangul syllable arithmetic (The Unicode Standard, section 3.12).
constexpr char32_t s_base = 0xAC00, l_base = 0x1100, v_base = 0x1161, t_base = 0x11A7;
constexpr char32_t l_count = 19, v_count = 21, t_count = 28;
constexpr char32_t n_count = v_count * t_count, s_count = l_count * n_count;

void decompose(char32_t cp, std::u32string& out) {
  if (cp >= s_base && cp < s_base + s_count) {
    const char32_t index = cp - s_base;
    out.push_back(l_base + index / n_count);
    out.push_back(v_base + (index % n_count) / t_count);
    if (index % t_count != 0) out.push_back(t_base + index % t_count);
    return;
  }
  const auto mapping = unicode::canonical_decomposition(cp);
  if (mapping.empty()) {
    out.push_back(cp);
  } else {
    out.append(mapping.begin(), mapping.end());
  }
}

char32_t compose_pair(char32_t first, char32_t second) {
  if (first >= l_base && first < l_base + l_count && second >= v_base && second < v_base + v_count) {
    return s_base + ((first - l_base) * v_count + (second - v_base)) * t_count;
  }
  if (first >= s_base && first < s_base + s_count && (first - s_base) % t_count == 0 && second > t_base &&
      second < t_base + t_count) {
    return first + (second - t_base);
  }
  return unicode::primary_composite(first, second);
}

// Stable sort of each run of non-starters by combining class.
void canonical_order(std::u32string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (unicode::combining_class(text[i]) == 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && unicode::combining_class(text[end]) != 0) ++end;
    std::stable_sort(text.begin() + i, text.begin() + end, [](char32_t a, char32_t b) {
      return unicode::combining_class(a) < unicode::combining_class(b);
    });
    i = end;
  }
}

// The canonical composition algorithm (UAX #15 section 3.11 of the Unicode Standard's D117).
void compose(std::u32string& text) {
  if (text.empty()) return;
  std::size_t starter = 0;
  bool have_starter = unicode::combining_class(text[0]) == 0;
  int last_class = have_starter ? 0 : 256;
  std::size_t out = 1;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char32_t cp = text[i];
    const int cc = unicode::combining_class(cp);
    // cp is blocked from the starter when a code point between has class 0 or a class >= cc.
    const bool blocked = last_class != 0 && last_class >= cc;
    if (have_starter && !blocked && !(last_class == 0 && out != starter + 1)) {
      const char32_t composite = compose_pair(text[starter], cp);
      if (composite != 0) {
        text[starter] = composite;
        continue;
      }
    }
    if (cc == 0) {
      starter = out;
      have_starter = true;
      last_class = 0;
    } else {
      last_class = cc;
    }
    text[out++] = cp;
  }
  text.resize(out);
}

// Whether some primary composite has `cp` as its second code point (Hangul V and T jamo included).
bool is_composition_second(char32_t cp) {
  if ((cp >= v_base && cp < v_base + v_count) || (cp > t_base && cp < t_base + t_count)) return true;
  static const std::vector<char32_t> seconds = [] {
    std::vector<char32_t> all;
    all.reserve(unicode::compositions.size());
    for (const unicode::Composition& c : unicode::compositions) all.push_back(c.second);
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
  }();
  return std::binary_search(seconds.begin(), seconds.end(), cp);
}

// A code point NFC cannot touch wherever it stands: a starter that has no decomposition (Hangul
// syllables decompose by arithmetic) and that composes with nothing before it. A text of only
// these is in NFC, which most domains are, so they skip the three passes.
bool is_inert(char32_t cp) {
  if (cp < 0x80) return true;
  if (cp >= s_base && cp < s_base + s_count) return false;
  return unicode::combining_class(cp) == 0 && unicode::canonical_decomposition(cp).empty() &&
         !is_composition_second(cp);
}

}  // namespace

void normalize_nfc(std::u32string& text) {
  if (std::all_of(text.begin(), text.end(), is_inert)) return;
  std::u32string decomposed;
  decomposed.reserve(text.size() + 8);
  for (char32_t cp : text) decompose(cp, decomposed);
  canonical_order(decomposed);
  compose(decomposed);
  text = std::move(decomposed);
}

bool is_nfc(std::u32string_view text) {
  if (std::all_of(text.begin(), text.end(), is_inert)) return true;
  std::u32string copy(text);
  normalize_nfc(copy);
  return copy == text;
}

}  // namespace url::detail
