// The percent-encode sets of the URL Standard and percent-encoding/-decoding of UTF-8 bytes.
// Every set holds all non-ASCII code points, so encoding byte by byte equals UTF-8 percent-encoding.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace url::detail {

enum class EncodeSet : std::uint8_t { c0_control, fragment, query, special_query, path, userinfo, component };

namespace encode_table {
constexpr std::uint8_t bit(EncodeSet set) { return static_cast<std::uint8_t>(1u << static_cast<int>(set)); }

// Each set as the standard defines it: a set it extends and the code points it adds.
struct Definition {
  EncodeSet set;
  EncodeSet extends;  // c0_control extends nothing; it is the base of all
  std::string_view adds;
};
inline constexpr Definition definitions[] = {
    {EncodeSet::fragment, EncodeSet::c0_control, " \"<>`"},
    {EncodeSet::query, EncodeSet::c0_control, " \"#<>"},
    {EncodeSet::special_query, EncodeSet::query, "'"},
    {EncodeSet::path, EncodeSet::query, "?^`{}"},
    {EncodeSet::userinfo, EncodeSet::path, "/:;=@[\\]^|"},
    {EncodeSet::component, EncodeSet::userinfo, "$%&+,"},
};

constexpr std::array<std::uint8_t, 256> build() {
  std::array<std::uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    if (b < 0x20 || b > 0x7E) table[b] = bit(EncodeSet::c0_control);  // C0 controls, all above U+007E
  }
  for (const Definition& d : definitions) {  // in order, so every extended set is complete
    for (auto& entry : table) {
      if (entry & bit(d.extends)) entry |= bit(d.set);
    }
    for (char c : d.adds) table[static_cast<unsigned char>(c)] |= bit(d.set);
  }
  return table;
}
inline constexpr std::array<std::uint8_t, 256> table = build();
}  // namespace encode_table

constexpr bool in_encode_set(char c, EncodeSet set) noexcept {
  return (encode_table::table[static_cast<unsigned char>(c)] & encode_table::bit(set)) != 0;
}

inline void append_percent_encoded_byte(std::string& out, char c) {
  static constexpr char hex[] = "0123456789ABCDEF";
  const auto b = static_cast<unsigned char>(c);
  const char encoded[3] = {'%', hex[b >> 4], hex[b & 0xF]};
  out.append(encoded, 3);
}

inline void append_percent_encoded(std::string& out, char c, EncodeSet set) {
  if (in_encode_set(c, set)) {
    append_percent_encoded_byte(out, c);
  } else {
    out.push_back(c);
  }
}

// Appends `bytes`, each byte of `set` percent-encoded. Runs of bytes outside the set are copied whole.
void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set);

// Percent-decoding: "%" followed by two hex digits becomes that byte; anything else is kept.
std::string percent_decode(std::string_view input);

}  // namespace url::detail
