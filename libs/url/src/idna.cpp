/*
 * Turns a UTF-8 domain into its ASCII or Unicode form by UTS #46, with one shared pipeline behind
 * both entry points. The text is decoded, mapped, normalised to NFC and split at full stops;
 * labels with the "xn--" prefix are decoded from Punycode, and then every label is validated. The
 * order matters, since prefix tests and splitting rely on mapped, lowercased text. The two entry
 * points differ only in how they write the resulting labels to the caller's string, and they
 * append to it rather than replace it.
 */
#include "idna.hpp"

#include <algorithm>
#include <vector>

#include "nfc.hpp"
#include "punycode.hpp"
#include "unicode_tables.hpp"
#include "utf8.hpp"

namespace url::detail {
namespace {

using unicode::BidiClass;
using unicode::IdnaStatus;
using unicode::JoiningType;

constexpr char32_t full_stop = U'.';
constexpr char32_t zero_width_non_joiner = 0x200C;
constexpr char32_t zero_width_joiner = 0x200D;
constexpr std::uint8_t virama_combining_class = 9;
constexpr std::u32string_view ace_prefix = U"xn--";

bool is_ascii(std::u32string_view s) {
  return std::all_of(s.begin(), s.end(), [](char32_t c) { return c < 0x80; });
}

// The prefix is compared in lowercase only, which suffices for "XN--" input because map() has
// lowercased it by then. A label shorter than four code points just yields a shorter substr and
// compares unequal.
bool starts_with_ace_prefix(std::u32string_view label) { return label.substr(0, 4) == ace_prefix; }

// UTS #46 section 4 step 1 (Map). Disallowed code points stay; the validity criteria reject them.
std::u32string map(std::u32string_view domain) {
  std::u32string out;
  out.reserve(domain.size());
  for (char32_t cp : domain) {
    if (cp < 0x80) {
      // ASCII skips the table: capitals become lowercase and everything else passes unchanged,
      // including symbols such as '_'.
      out.push_back(cp >= U'A' && cp <= U'Z' ? cp + (U'a' - U'A') : cp);
      continue;
    }
    const auto entry = unicode::idna_lookup(cp);
    switch (entry.status) {
      case IdnaStatus::valid:
      case IdnaStatus::disallowed:
        out.push_back(cp);
        break;
      case IdnaStatus::mapped:
        out.append(entry.mapping.begin(), entry.mapping.end());
        break;
      case IdnaStatus::ignored:
        // Dropping the code point can leave a label empty, which is_valid_label() accepts.
        break;
    }
  }
  return out;
}

// RFC 5892 Appendix A.1 and A.2 (CONTEXTJ) for every joiner in the label.
bool satisfies_joiner_rules(std::u32string_view label) {
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] != zero_width_non_joiner && label[i] != zero_width_joiner) continue;
    // A virama directly before is enough for either joiner. The zero width joiner has no other
    // permitted context, so the next line rejects it, while the non-joiner may still qualify by
    // its neighbours' joining types.
    if (i > 0 && unicode::combining_class(label[i - 1]) == virama_combining_class) continue;
    if (label[i] == zero_width_joiner) return false;
    // (Joining_Type:{L,D})(Joining_Type:T)* U+200C (Joining_Type:T)*(Joining_Type:{R,D})
    std::size_t before = i;
    while (before > 0 && unicode::joining_type(label[before - 1]) == JoiningType::T) --before;
    if (before == 0) return false;
    const JoiningType left = unicode::joining_type(label[before - 1]);
    if (left != JoiningType::L && left != JoiningType::D) return false;
    std::size_t after = i + 1;
    while (after < label.size() && unicode::joining_type(label[after]) == JoiningType::T) ++after;
    if (after == label.size()) return false;
    const JoiningType right = unicode::joining_type(label[after]);
    if (right != JoiningType::R && right != JoiningType::D) return false;
  }
  return true;
}

bool is_rtl_class(BidiClass c) { return c == BidiClass::R || c == BidiClass::AL || c == BidiClass::AN; }

// RFC 5893 section 2, the six conditions of the bidi rule.
bool satisfies_bidi_rule(std::u32string_view label) {
  // Needs a non-empty label; is_valid_label() returns early for empty ones.
  const BidiClass first = unicode::bidi_class(label.front());
  const bool rtl = first == BidiClass::R || first == BidiClass::AL;
  if (!rtl && first != BidiClass::L) return false;  // 1
  bool has_en = false, has_an = false;
  for (char32_t cp : label) {
    const BidiClass c = unicode::bidi_class(cp);
    switch (c) {
      case BidiClass::EN: has_en = true; break;
      case BidiClass::AN: has_an = true; break;
      default: break;
    }
    const bool common = c == BidiClass::EN || c == BidiClass::ES || c == BidiClass::CS || c == BidiClass::ET ||
                        c == BidiClass::ON || c == BidiClass::BN || c == BidiClass::NSM;
    if (rtl && !(common || c == BidiClass::R || c == BidiClass::AL || c == BidiClass::AN)) return false;  // 2
    if (!rtl && !(common || c == BidiClass::L)) return false;                                            // 5
  }
  // Trailing nonspacing marks don't count as the label's end, so the last character before them is
  // the one judged.
  std::size_t end = label.size();
  while (end > 0 && unicode::bidi_class(label[end - 1]) == BidiClass::NSM) --end;
  if (end == 0) return false;
  const BidiClass last = unicode::bidi_class(label[end - 1]);
  if (rtl) {
    if (last != BidiClass::R && last != BidiClass::AL && last != BidiClass::EN && last != BidiClass::AN) return false;  // 3
    // Only right-to-left labels need this test, since an AN character in a left-to-right one has
    // already failed condition 5.
    if (has_en && has_an) return false;  // 4
  } else if (last != BidiClass::L && last != BidiClass::EN) {
    return false;  // 6
  }
  return true;
}

// UTS #46 section 4.1, for nontransitional processing with CheckHyphens=false.
bool is_valid_label(std::u32string_view label, bool check_nfc, bool bidi_domain) {
  if (label.empty()) return true;
  // Only labels decoded from Punycode need the check; the others were cut from text that process()
  // has already normalised.
  if (check_nfc && !is_nfc(label)) return false;                    // 1
  if (starts_with_ace_prefix(label)) return false;                  // 4
  if (label.find(full_stop) != std::u32string_view::npos) return false;  // 5
  if (unicode::is_mark(label.front())) return false;                // 6
  for (char32_t cp : label) {                                       // 7
    // Decoded Punycode never went through map(), so mapped and ignored code points are refused
    // here as well as disallowed ones.
    if (cp >= 0x80 && unicode::idna_lookup(cp).status != IdnaStatus::valid) return false;
  }
  if (!satisfies_joiner_rules(label)) return false;  // 8
  if (bidi_domain && !satisfies_bidi_rule(label)) return false;  // 9
  return true;
}

struct Label {
  std::u32string text;
  bool from_punycode;
};

// UTS #46 Processing (section 4): map, normalize, break into labels, convert and validate. False
// when it records an error.
bool process(std::string_view domain, std::vector<Label>& labels) {
  std::u32string input;
  decode_utf8(domain, input);

  std::u32string mapped = map(input);
  // Splitting must wait until after mapping, because a mapping can itself produce a full stop:
  // U+3002 becomes '.', so "a。b" has two labels.
  normalize_nfc(mapped);

  bool error = false;
  for (std::size_t start = 0;;) {
    const std::size_t dot = mapped.find(full_stop, start);
    // For the last label dot is npos, and the oversized count is clamped by substr to the rest of
    // the text.
    std::u32string_view label = std::u32string_view(mapped).substr(start, dot - start);
    Label converted{std::u32string(label), false};
    if (starts_with_ace_prefix(label)) {
      std::string ascii;
      if (!is_ascii(label)) {
        error = true;
      } else {
        for (char32_t c : label.substr(4)) ascii.push_back(static_cast<char>(c));
        std::u32string decoded;
        // Punycode that decodes to nothing or to pure ASCII is an error, as such a label had no
        // need of encoding: "xn--abc-" would give just "abc".
        if (!punycode_decode(ascii, decoded) || decoded.empty() || is_ascii(decoded)) {
          error = true;
        } else {
          converted = {std::move(decoded), true};
        }
      }
    }
    labels.push_back(std::move(converted));
    if (dot == std::u32string::npos) break;
    start = dot + 1;
  }
  // Must come before validation, because a label that failed to convert still holds its "xn--"
  // text.
  if (error) return false;

  // A bidi domain name holds a character of class R, AL or AN in any label (RFC 5893 section 1.4).
  bool bidi_domain = false;
  // The whole domain is examined before any label is validated, since one right-to-left label
  // subjects all the others to the bidi rule. Next to a Hebrew label, "a1" passes (starts with L,
  // ends with EN) but "1a" fails because it starts with EN.
  for (const Label& label : labels) {
    for (char32_t cp : label.text) bidi_domain = bidi_domain || (cp >= 0x80 && is_rtl_class(unicode::bidi_class(cp)));
  }
  for (const Label& label : labels) {
    if (!is_valid_label(label.text, label.from_punycode, bidi_domain)) return false;
  }
  return true;
}

}  // namespace

bool uts46_to_ascii(std::string_view domain, std::string& out) {
  std::vector<Label> labels;
  if (!process(domain, labels)) return false;

  // ToASCII: labels with non-ASCII code points become "xn--" and their Punycode.
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // Separators depend on position, not content, so empty labels survive: "a." splits into "a"
    // and "" and is written back as "a.".
    if (i > 0) out.push_back('.');
    const std::u32string& text = labels[i].text;
    if (is_ascii(text)) {
      for (char32_t c : text) out.push_back(static_cast<char>(c));
    } else {
      out.append("xn--");
      // On failure here, out already holds the earlier labels and the prefix, whereas a failure in
      // process() leaves it untouched.
      if (!punycode_encode(text, out)) return false;
    }
  }
  return true;
}

bool uts46_to_unicode(std::string_view domain, std::string& out) {
  std::vector<Label> labels;
  if (!process(domain, labels)) return false;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) out.push_back('.');
    // Writing cannot fail once process() has succeeded, so out receives either the complete domain
    // or nothing.
    for (char32_t c : labels[i].text) append_utf8(out, c);
  }
  return true;
}

}  // namespace url::detail
