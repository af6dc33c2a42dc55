// UTS #39 (Unicode Security Mechanisms) section 5.1, the resolved script set of a string, and section
// 5.2, its restriction level, over the Script_Extensions table generated from the Unicode Character
// Database of the same version as the IDNA tables.
#include "url/restriction_level.hpp"

#include <array>
#include <bitset>
#include <initializer_list>
#include <string>

#include "unicode_tables.hpp"
#include "utf8.hpp"

namespace url {
namespace {

using unicode::Script;

// Section 5.1 adds three ISO 15924 codes for writing systems that combine scripts: Han with
// Bopomofo (Hanb), Japanese (Jpan: Han, Hiragana, Katakana), Korean (Kore: Han, Hangul). They sit
// after the Script property's own values in a ScriptSet.
enum class Combined : std::size_t {
  Hanb = unicode::script_count,
  Jpan,
  Kore,
};

class ScriptSet {
 public:
  ScriptSet() = default;
  ScriptSet(std::initializer_list<Script> scripts) {
    for (Script script : scripts) add(script);
  }

  static ScriptSet all() {
    ScriptSet set;
    set.bits_.set();
    return set;
  }

  ScriptSet& add(Script script) {
    bits_.set(static_cast<std::size_t>(script));
    return *this;
  }
  ScriptSet& add(Combined combined) {
    bits_.set(static_cast<std::size_t>(combined));
    return *this;
  }
  bool contains(Script script) const { return bits_.test(static_cast<std::size_t>(script)); }
  bool empty() const { return bits_.none(); }
  bool meets(const ScriptSet& other) const { return (bits_ & other.bits_).any(); }
  ScriptSet& intersect(const ScriptSet& other) {
    bits_ &= other.bits_;
    return *this;
  }

 private:
  std::bitset<unicode::script_count + 3> bits_;
};

// Section 5.1: a character's augmented script set is its Script_Extensions, where Common (Zyyy) and
// Inherited (Zinh) stand for every script, with the combined writing systems added to the scripts
// they are made of:
//   Hani → Hanb, Jpan, Kore;  Hira → Jpan;  Kana → Jpan;  Hang → Kore;  Bopo → Hanb.
ScriptSet augmented_script_set(char32_t c) {
  ScriptSet set;
  for (Script script : unicode::script_extensions(c)) {
    if (script == Script::Zyyy || script == Script::Zinh) return ScriptSet::all();
    set.add(script);
  }
  if (set.contains(Script::Hani)) set.add(Combined::Hanb).add(Combined::Jpan).add(Combined::Kore);
  if (set.contains(Script::Hira) || set.contains(Script::Kana)) set.add(Combined::Jpan);
  if (set.contains(Script::Hang)) set.add(Combined::Kore);
  if (set.contains(Script::Bopo)) set.add(Combined::Hanb);
  return set;
}

// Section 5.1: the resolved script set of a string is the intersection of the augmented script sets
// of its characters; the string is single-script when that set is not empty.
ScriptSet resolved_script_set(const std::u32string& string) {
  ScriptSet resolved = ScriptSet::all();
  for (char32_t c : string) resolved.intersect(augmented_script_set(c));
  return resolved;
}

// Section 5.2's "covered by" a set of scripts: every character of the string is written in one of
// them, that is, its augmented script set meets the set.
bool covered_by(const std::u32string& string, const ScriptSet& scripts) {
  for (char32_t c : string) {
    if (!augmented_script_set(c).meets(scripts)) return false;
  }
  return true;
}

ScriptSet latin_with(Combined combined) { return ScriptSet{Script::Latn}.add(combined); }

// The Recommended scripts of UAX #31 (Unicode Identifiers and Syntax), Table 4, Unicode 16.0, less
// Common and Inherited (which section 5.1 counts as every script), Latin itself, and the two that
// section 5.2's Moderately Restrictive level excludes, Cyrillic and Greek: the scripts that may
// stand beside Latin at that level.
constexpr std::array<Script, 26> moderately_restrictive_companions{
    Script::Arab, Script::Armn, Script::Beng, Script::Bopo, Script::Deva, Script::Ethi, Script::Geor,
    Script::Gujr, Script::Guru, Script::Hang, Script::Hani, Script::Hebr, Script::Hira, Script::Kana,
    Script::Knda, Script::Khmr, Script::Laoo, Script::Mlym, Script::Mymr, Script::Orya, Script::Sinh,
    Script::Taml, Script::Telu, Script::Thaa, Script::Thai, Script::Tibt,
};

}  // namespace

RestrictionLevel restriction_level(std::string_view label) {
  std::u32string string;
  detail::decode_utf8(label, string);

  // 1. ASCII-Only: all characters in the string are in the ASCII range.
  bool ascii = true;
  for (char32_t c : string) ascii = ascii && c <= 0x7F;
  if (ascii) return RestrictionLevel::ascii_only;

  // 2. Single Script: the string is single-script (section 5.1).
  if (!resolved_script_set(string).empty()) return RestrictionLevel::single_script;

  // 3. Highly Restrictive: the string is covered by Latin + Han + Hiragana + Katakana (Latn + Jpan),
  //    Latin + Han + Bopomofo (Latn + Hanb), or Latin + Han + Hangul (Latn + Kore).
  for (Combined combined : {Combined::Jpan, Combined::Hanb, Combined::Kore}) {
    if (covered_by(string, latin_with(combined))) return RestrictionLevel::highly_restrictive;
  }

  // 4. Moderately Restrictive: the string is covered by Latin and any one other Recommended script,
  //    except Cyrillic, Greek.
  for (Script other : moderately_restrictive_companions) {
    if (covered_by(string, ScriptSet{Script::Latn, other})) return RestrictionLevel::moderately_restrictive;
  }

  // 5. Minimally Restrictive: any other mix of scripts.
  return RestrictionLevel::minimally_restrictive;
}

}  // namespace url
