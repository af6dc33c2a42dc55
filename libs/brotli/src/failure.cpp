// The texts of the refusals, in one table.
#include "failure.hpp"

#include <array>
#include <utility>

namespace brotli::detail {
namespace {

// Each row pairs a failure with its text, so rows need not follow the order of the enum. The size
// is written out: a new enumerator needs its own row and a larger count, since an extra row alone
// does not compile.
constexpr std::array<std::pair<Failure, std::string_view>, 18> texts{{
    {Failure::truncated, "the stream ends before its last meta-block does"},
    {Failure::trailing_data, "bytes follow the end of the stream"},
    {Failure::output_limit, "the output would exceed the limit"},
    {Failure::window_bits, "invalid window size"},
    {Failure::nonzero_padding, "padding bits are not zero"},
    {Failure::reserved_bit, "reserved bit is set"},
    {Failure::exuberant_nibble, "length has a needless leading zero nibble or byte"},
    {Failure::simple_code_symbol, "simple prefix code repeats a symbol or names one outside its alphabet"},
    {Failure::code_length_space, "code length code is neither complete nor a single code"},
    {Failure::code_space, "prefix code is not complete"},
    {Failure::repeat_overflow, "code length repeat runs past the alphabet"},
    {Failure::context_map_run, "context map run of zeros runs past the map"},
    {Failure::insert_too_long, "insert length runs past the meta-block"},
    {Failure::copy_too_long, "copy length runs past the meta-block"},
    {Failure::distance, "distance is not positive"},
    {Failure::dictionary_length, "static dictionary reference with a length outside 4 to 24"},
    {Failure::transform_id, "static dictionary reference with an unknown transform"},
    {Failure::out_of_memory, "out of memory"},
}};

}  // namespace

// Searches the table linearly by value. The returned view refers to a string literal, so it stays
// valid after the DecodeError is gone.
std::string_view failure_text(Failure failure) {
  for (const auto& [which, text] : texts) {
    if (which == failure) return text;
  }
  // Reached only by a value that has no row, such as an enumerator added without a text.
  return "invalid stream";
}

// Must leave by throwing: callers such as read_simple_code go on to use the checked value as an
// array index, with no return after the call.
void fail(Failure failure) { throw DecodeError{failure}; }

}  // namespace brotli::detail
