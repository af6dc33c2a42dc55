// The ways a stream can be refused, each with its printable text. Decoding stops at the first one:
// fail() unwinds to decode(), which reports the text and where in the input it happened.
#pragma once

#include <string_view>

namespace brotli::detail {

enum class Failure {
  truncated,
  trailing_data,
  output_limit,
  window_bits,
  nonzero_padding,
  reserved_bit,
  exuberant_nibble,
  simple_code_symbol,
  code_length_space,
  code_space,
  repeat_overflow,
  context_map_run,
  insert_too_long,
  copy_too_long,
  distance,
  dictionary_length,
  transform_id,
  out_of_memory,
};

std::string_view failure_text(Failure failure);

struct DecodeError {
  Failure failure;
};

[[noreturn]] void fail(Failure failure);

}  // namespace brotli::detail
