// Static dictionary references (RFC 7932 section 8): a word of the dictionary, changed by one of the
// 121 transforms, stands where a backward distance would reach past the start of the output.
#pragma once

#include <cstddef>
#include <cstdint>

#include "static_tables.hpp"

namespace brotli::detail {

// The number of bytes transform `id` makes of a word of `length` bytes.
inline std::size_t transformed_length(unsigned id, unsigned length) {
  const Transform& t = transforms[id];
  unsigned kept = length;
  if (t.kind == TransformKind::omit_first || t.kind == TransformKind::omit_last) kept = t.count < length ? length - t.count : 0;
  return t.prefix.size() + kept + t.suffix.size();
}

// Writes transform `id` of the word to `out`; returns transformed_length(id, length) bytes written.
std::size_t write_transformed_word(std::uint8_t* out, const std::uint8_t* word, unsigned length, unsigned id);

}  // namespace brotli::detail
