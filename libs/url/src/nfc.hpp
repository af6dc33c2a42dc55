// Unicode Normalization Form C (UAX #15) over code point strings, for UTS #46 processing.
// Canonical decomposition, canonical ordering and canonical composition, with Hangul by arithmetic.
#pragma once

#include <string>
#include <string_view>

namespace url::detail {

void normalize_nfc(std::u32string& text);
bool is_nfc(std::u32string_view text);

}  // namespace url::detail
