// The static data of RFC 7932: the dictionary, the word transforms and the literal context lookup.
// The definitions are generated at build time from the installed reference library (gen/).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brotli::detail {

inline constexpr std::size_t dictionary_size = 122784;
inline constexpr unsigned min_word_length = 4;
inline constexpr unsigned max_word_length = 24;
inline constexpr unsigned transform_count = 121;

// Words of length L start at dictionary_offsets_by_length[L]; there are 2^size_bits[L] of them.
extern const std::array<std::uint8_t, dictionary_size> dictionary_words;
extern const std::array<std::uint32_t, max_word_length + 1> dictionary_offsets_by_length;
extern const std::array<std::uint8_t, max_word_length + 1> dictionary_size_bits_by_length;

enum class TransformKind : std::uint8_t { identity, omit_last, uppercase_first, uppercase_all, omit_first };

// Section 8: prefix + transformed word + suffix. `count` is the n of OmitFirstN and OmitLastN.
struct Transform {
  std::string_view prefix;
  TransformKind kind;
  std::uint8_t count;
  std::string_view suffix;
};
extern const std::array<Transform, transform_count> transforms;

// Section 7.1, per context mode (LSB6, MSB6, UTF8, Signed): 256 entries indexed by the last byte,
// then 256 indexed by the byte before it; a literal's context ID is the two entries or'ed together.
extern const std::array<std::uint8_t, 4 * 512> context_lookup;

}  // namespace brotli::detail
