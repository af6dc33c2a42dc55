// Lookups over the generated Unicode tables: binary searches over sorted runs of code points.
#include <algorithm>

#include "unicode_tables.hpp"

namespace url::unicode {
namespace {

// The last range whose first code point is not above cp, if cp lies in it.
template <typename Range>
const Range* find_range(std::span<const Range> table, char32_t cp) {
  // Needs the table sorted by first code point with no overlaps; then only the range just before
  // the found position can hold cp.
  auto it = std::upper_bound(table.begin(), table.end(), cp,
                             [](char32_t value, const Range& r) { return value < r.first; });
  // Every range starts above cp, or the table is empty, so there is nothing to step back to.
  if (it == table.begin()) return nullptr;
  --it;
  // Rejects a cp in a gap: with ranges 10-20 and 30-40, 25 steps back to 10-20 and fails 25 <= 20.
  return cp <= it->last ? &*it : nullptr;
}

}  // namespace

// No end is checked here: an entry covers every code point up to the next entry's first, and the
// last entry covers all above it.
IdnaLookup idna_lookup(char32_t cp) {
  auto it = std::upper_bound(idna_entries.begin(), idna_entries.end(), cp,
                             [](char32_t value, const IdnaEntry& e) { return value < e.first; });
  const IdnaEntry& entry = *(it - 1);  // the table starts at U+0000, so there is one
  return {entry.status, idna_mapping_pool.subspan(entry.offset, entry.length)};
}

std::uint8_t combining_class(char32_t cp) {
  // No code point below U+0300 has a non-zero class, so this skips the search for common text.
  if (cp < 0x300) return 0;
  const auto* r = find_range(combining_classes, cp);
  return r ? r->combining_class : 0;
}

std::span<const char32_t> canonical_decomposition(char32_t cp) {
  auto it = std::lower_bound(decompositions.begin(), decompositions.end(), cp,
                             [](const Decomposition& d, char32_t value) { return d.code_point < value; });
  // lower_bound stops at the next larger entry when cp is absent, hence the equality test; an
  // empty span means no decomposition is listed.
  if (it == decompositions.end() || it->code_point != cp) return {};
  return decomposition_pool.subspan(it->offset, it->length);
}

char32_t primary_composite(char32_t first, char32_t second) {
  auto it = std::lower_bound(compositions.begin(), compositions.end(), std::pair{first, second},
                             [](const Composition& c, const std::pair<char32_t, char32_t>& key) {
                               // Orders by first, then second; the table must be sorted the same
                               // way for the search to work.
                               return c.first < key.first || (c.first == key.first && c.second < key.second);
                             });
  if (it == compositions.end() || it->first != first || it->second != second) return 0;
  return it->composite;
}

BidiClass bidi_class(char32_t cp) {
  const auto* r = find_range(bidi_classes, cp);
  return r ? r->value : BidiClass::L;
}

JoiningType joining_type(char32_t cp) {
  const auto* r = find_range(joining_types, cp);
  return r ? r->value : JoiningType::U;
}

bool is_mark(char32_t cp) { return find_range(marks, cp) != nullptr; }

std::span<const Script> script_extensions(char32_t cp) {
  // Static, because the returned span points into it after the call ends.
  static constexpr Script unknown[] = {Script::Zzzz};
  const auto* r = find_range(script_extension_ranges, cp);
  return r ? script_extension_pool.subspan(r->offset, r->length) : std::span<const Script>(unknown);
}

}  // namespace url::unicode
