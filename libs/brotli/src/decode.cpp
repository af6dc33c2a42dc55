// The brotli stream (RFC 7932 sections 9.1 to 9.3): the window size, then meta-blocks, each a header
// followed by uncompressed bytes, skipped metadata, or commands that insert literals and copy
// earlier output or static dictionary words. The whole output stays in one buffer, which is also the
// sliding window.
#include "brotli/decode.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>

#include "bit_reader.hpp"
#include "context_map.hpp"
#include "dictionary.hpp"
#include "failure.hpp"
#include "lengths.hpp"
#include "prefix_code.hpp"
#include "static_tables.hpp"

namespace brotli {
namespace detail {
namespace {

constexpr unsigned literal_alphabet = 256;
constexpr unsigned command_alphabet = 704;
constexpr unsigned block_count_alphabet = 26;
constexpr unsigned literal_contexts = 64;   // context IDs per literal block type
constexpr unsigned distance_contexts = 4;   // context IDs per distance block type
constexpr unsigned ring_codes = 16;         // distance codes that refer to the last distances
// A copy may write this far past its end (in 16-byte steps); the output buffer keeps the room.
constexpr std::size_t copy_overrun = 16;
// A block count no meta-block reaches: a category with one block type never switches.
constexpr std::uint32_t endless_block = 1u << 28;

// Section 4: distance codes 0..15 name one of the last four distances, possibly changed by a delta.
struct RingCode {
  std::uint8_t back;  // 0 is the last distance, 1 the one before it, ...
  std::int8_t delta;
};
constexpr std::array<RingCode, ring_codes> ring_code_meaning{{
    {0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, -1}, {0, 1}, {0, -2}, {0, 2},
    {0, -3}, {0, 3}, {1, -1}, {1, 1}, {1, -2}, {1, 2}, {1, -3}, {1, 3},
}};

// Section 6: the block types and counts of one category (literals, commands or distances).
struct BlockCategory {
  std::uint32_t type_count = 1;
  std::size_t type_code = 0;   // arena offsets
  std::size_t count_code = 0;
  std::uint32_t type = 0;      // the current block type
  std::uint32_t previous = 1;  // the block type before it
  std::uint32_t remaining = endless_block;
};

// A distance code at or above 16: the distance is base + (extra bits << NPOSTFIX) (section 4).
struct DistanceCode {
  std::uint32_t base;
  std::uint8_t extra_bits;
};

struct MetaBlock {
  BlockCategory literal, command, distance;
  unsigned postfix_bits = 0;  // NPOSTFIX
  unsigned direct_codes = 0;  // NDIRECT
  std::vector<std::uint8_t> context_modes;
  std::vector<std::uint8_t> literal_map;
  std::vector<std::uint8_t> distance_map;
  std::vector<const CodeEntry*> literal_trees, command_trees, distance_trees;
  std::vector<const CodeEntry*> literal_single_tree;  // per block type; null unless its map is uniform
  std::vector<DistanceCode> distance_codes;
};

std::uint32_t read_block_count(BitReader& in, const CodeEntry* code) {
  const LengthCode& c = block_count_codes[read_symbol(in, code)];
  return c.base + in.read(c.extra_bits);
}

// Section 6: a block switch command, read when the current block of a category is used up.
inline void switch_block(BitReader& in, BlockCategory& c, const CodeEntry* arena) {
  const unsigned symbol = read_symbol(in, arena + c.type_code);
  std::uint32_t type = symbol == 0 ? c.previous : symbol == 1 ? c.type + 1 : symbol - 2;
  if (type >= c.type_count) type -= c.type_count;
  c.previous = c.type;
  c.type = type;
  c.remaining = read_block_count(in, arena + c.count_code);
}

inline void copy_match(std::uint8_t* dst, std::size_t distance, std::size_t length) {
  const std::uint8_t* src = dst - distance;
  if (distance >= 16) {
    for (std::size_t i = 0; i < length; i += 16) std::memcpy(dst + i, src + i, 16);
  } else if (distance >= 8) {
    for (std::size_t i = 0; i < length; i += 8) std::memcpy(dst + i, src + i, 8);
  } else if (distance == 1) {
    std::memset(dst, *src, length);
  } else {
    for (std::size_t i = 0; i < length; ++i) dst[i] = src[i];
  }
}

class Decoder {
 public:
  Decoder(std::span<const std::uint8_t> input, std::size_t max_output) : in_(input), max_output_(max_output) {}

  std::vector<std::uint8_t> run() {
    read_window_size();
    for (bool last = false; !last;) last = read_meta_block();
    // Section 9.2: the bits after the last meta-block up to the byte boundary are zero.
    if (in_.align_to_byte() != 0) fail(Failure::nonzero_padding);
    in_.check_not_truncated();
    if (in_.unread_bytes() != 0) fail(Failure::trailing_data);
    out_.resize(pos_);
    return std::move(out_);
  }

  // A stream that ran out of input was cut short, whatever else looked wrong in the zeros after it.
  Failure explain(Failure failure) const { return in_.overrun() ? Failure::truncated : failure; }

 private:
  // Section 9.1.
  void read_window_size() {
    unsigned window_bits = 16;
    if (in_.read(1) != 0) {
      const unsigned n = in_.read(3);
      if (n != 0) {
        window_bits = 17 + n;
      } else {
        const unsigned m = in_.read(3);
        if (m == 1) fail(Failure::window_bits);  // reserved
        window_bits = m == 0 ? 17 : 8 + m;
      }
    }
    max_backward_ = (std::size_t{1} << window_bits) - 16;
  }

  // Section 9.2; returns ISLAST.
  bool read_meta_block() {
    const bool is_last = in_.read(1) != 0;
    if (is_last && in_.read(1) != 0) return true;  // ISLASTEMPTY

    const unsigned nibbles_code = in_.read(2);
    if (nibbles_code == 3) {
      skip_metadata();
      return is_last;
    }
    const unsigned nibbles = nibbles_code + 4;
    std::size_t length = 0;
    for (unsigned i = 0; i < nibbles; ++i) {
      const std::size_t nibble = in_.read(4);
      if (i + 1 == nibbles && nibbles > 4 && nibble == 0) fail(Failure::exuberant_nibble);
      length |= nibble << (4 * i);
    }
    ++length;  // MLEN - 1 is stored
    const bool uncompressed = !is_last && in_.read(1) != 0;

    reserve_output(length);
    if (uncompressed) {
      if (in_.align_to_byte() != 0) fail(Failure::nonzero_padding);
      in_.copy_bytes(out_.data() + pos_, length);
      pos_ += length;
    } else {
      decode_compressed(length);
    }
    return is_last;
  }

  void skip_metadata() {
    if (in_.read(1) != 0) fail(Failure::reserved_bit);
    const unsigned skip_bytes = in_.read(2);
    std::size_t skip_length = 0;
    for (unsigned i = 0; i < skip_bytes; ++i) {
      const std::size_t byte = in_.read(8);
      if (i + 1 == skip_bytes && skip_bytes > 1 && byte == 0) fail(Failure::exuberant_nibble);
      skip_length |= byte << (8 * i);
    }
    if (skip_bytes > 0) ++skip_length;  // MSKIPLEN - 1 is stored
    if (in_.align_to_byte() != 0) fail(Failure::nonzero_padding);
    in_.skip_bytes(skip_length);
  }

  // Room for `length` more bytes (and the copy overrun), within the caller's limit.
  void reserve_output(std::size_t length) {
    if (length > max_output_ - pos_) fail(Failure::output_limit);
    const std::size_t needed = pos_ + length + copy_overrun;
    if (needed <= out_.size()) return;
    const std::size_t ceiling = max_output_ + std::min(copy_overrun, SIZE_MAX - max_output_);
    std::size_t size = std::max(needed, out_.size() < ceiling / 2 ? out_.size() * 2 : ceiling);
    out_.resize(std::min(size, ceiling));
  }

  // Section 9.2, the header of a compressed meta-block, then its commands.
  void decode_compressed(std::size_t length) {
    arena_.clear();
    MetaBlock mb;
    read_block_category(mb.literal);
    read_block_category(mb.command);
    read_block_category(mb.distance);

    mb.postfix_bits = in_.read(2);
    mb.direct_codes = in_.read(4) << mb.postfix_bits;

    mb.context_modes.resize(mb.literal.type_count);
    for (std::uint8_t& mode : mb.context_modes) mode = static_cast<std::uint8_t>(in_.read(2));

    const unsigned literal_tree_count = read_count_1_to_256(in_);
    mb.literal_map.resize(std::size_t{mb.literal.type_count} * literal_contexts);
    read_context_map(in_, literal_tree_count, mb.literal_map);
    const unsigned distance_tree_count = read_count_1_to_256(in_);
    mb.distance_map.resize(std::size_t{mb.distance.type_count} * distance_contexts);
    read_context_map(in_, distance_tree_count, mb.distance_map);

    const unsigned distance_alphabet = ring_codes + mb.direct_codes + (48u << mb.postfix_bits);
    const std::vector<std::size_t> literal_offsets = read_prefix_codes(literal_tree_count, literal_alphabet);
    const std::vector<std::size_t> command_offsets = read_prefix_codes(mb.command.type_count, command_alphabet);
    const std::vector<std::size_t> distance_offsets = read_prefix_codes(distance_tree_count, distance_alphabet);
    in_.check_not_truncated();

    // The arena is complete: offsets become pointers.
    const auto to_tables = [this](const std::vector<std::size_t>& offsets) {
      std::vector<const CodeEntry*> tables;
      tables.reserve(offsets.size());
      for (const std::size_t offset : offsets) tables.push_back(arena_.data() + offset);
      return tables;
    };
    mb.literal_trees = to_tables(literal_offsets);
    mb.command_trees = to_tables(command_offsets);
    mb.distance_trees = to_tables(distance_offsets);

    // A block type whose 64 contexts all use one tree needs no context ID.
    mb.literal_single_tree.resize(mb.literal.type_count, nullptr);
    for (std::uint32_t type = 0; type < mb.literal.type_count; ++type) {
      const auto first = mb.literal_map.begin() + std::ptrdiff_t{type} * literal_contexts;
      if (std::all_of(first, first + literal_contexts, [&](std::uint8_t tree) { return tree == *first; })) {
        mb.literal_single_tree[type] = mb.literal_trees[*first];
      }
    }

    mb.distance_codes.resize(distance_alphabet - ring_codes);
    for (unsigned i = 0; i < mb.direct_codes; ++i) mb.distance_codes[i] = {i + 1, 0};
    const unsigned postfix_mask = (1u << mb.postfix_bits) - 1;
    for (unsigned code = mb.direct_codes; code < distance_alphabet - ring_codes; ++code) {
      const unsigned rest = code - mb.direct_codes;
      const unsigned extra_bits = 1 + (rest >> (mb.postfix_bits + 1));
      const unsigned high = rest >> mb.postfix_bits;
      const unsigned low = rest & postfix_mask;
      const std::uint32_t offset = ((2u + (high & 1)) << extra_bits) - 4;
      mb.distance_codes[code] = {(offset << mb.postfix_bits) + low + mb.direct_codes + 1,
                                 static_cast<std::uint8_t>(extra_bits)};
    }

    decode_commands(mb, length);
  }

  void read_block_category(BlockCategory& c) {
    c.type_count = read_count_1_to_256(in_);
    if (c.type_count < 2) return;
    c.type_code = read_prefix_code(in_, c.type_count + 2, arena_);
    c.count_code = read_prefix_code(in_, block_count_alphabet, arena_);
    c.remaining = read_block_count(in_, arena_.data() + c.count_code);
  }

  std::vector<std::size_t> read_prefix_codes(unsigned count, unsigned alphabet_size) {
    std::vector<std::size_t> offsets(count);
    for (std::size_t& offset : offsets) offset = read_prefix_code(in_, alphabet_size, arena_);
    return offsets;
  }

  // Section 9.3: commands until the meta-block's length is reached.
  void decode_commands(MetaBlock& mb, std::size_t length) {
    // Locals the compiler can keep in registers: stores to the output cannot alias them.
    BitReader in = in_;
    std::uint8_t* const out = out_.data();
    const CodeEntry* const arena = arena_.data();
    std::size_t pos = pos_;
    const std::size_t end = pos_ + length;
    std::array<std::uint32_t, 4> last = last_distances_;

    const CodeEntry* const* const literal_trees = mb.literal_trees.data();
    const CodeEntry* command_tree = mb.command_trees[mb.command.type];
    const std::uint8_t* literal_lookup = nullptr;
    const std::uint8_t* literal_map = nullptr;
    const CodeEntry* literal_single = nullptr;
    const auto select_literal_block = [&] {
      literal_lookup = context_lookup.data() + 512 * mb.context_modes[mb.literal.type];
      literal_map = mb.literal_map.data() + std::size_t{mb.literal.type} * literal_contexts;
      literal_single = mb.literal_single_tree[mb.literal.type];
    };
    select_literal_block();

    while (pos < end) {
      if (mb.command.remaining == 0) {
        switch_block(in, mb.command, arena);
        command_tree = mb.command_trees[mb.command.type];
      }
      --mb.command.remaining;
      const CommandCode& command = command_codes[read_symbol(in, command_tree)];
      in.ensure(command.insert.extra_bits + command.copy.extra_bits);
      const std::size_t insert_length = command.insert.base + in.peek(command.insert.extra_bits);
      in.drop(command.insert.extra_bits);
      const std::size_t copy_length = command.copy.base + in.peek(command.copy.extra_bits);
      in.drop(command.copy.extra_bits);

      // Section 5: the literals.
      if (insert_length > end - pos) fail(Failure::insert_too_long);
      for (std::size_t left = insert_length; left > 0;) {
        if (mb.literal.remaining == 0) {
          switch_block(in, mb.literal, arena);
          select_literal_block();
        }
        const std::size_t run = std::min<std::size_t>(left, mb.literal.remaining);
        mb.literal.remaining -= static_cast<std::uint32_t>(run);
        left -= run;
        std::uint8_t* dst = out + pos;
        std::uint8_t* const run_end = dst + run;
        if (literal_single != nullptr) {
          for (; dst != run_end; ++dst) {
            in.ensure(max_code_length);
            *dst = static_cast<std::uint8_t>(decode_symbol(in, literal_single));
          }
        } else {
          // Section 7.1: the context ID comes from the last two bytes of the output.
          std::uint8_t p1 = pos > 0 ? out[pos - 1] : 0;
          std::uint8_t p2 = pos > 1 ? out[pos - 2] : 0;
          for (; dst != run_end; ++dst) {
            const unsigned context = literal_lookup[p1] | literal_lookup[256 + p2];
            in.ensure(max_code_length);
            const auto byte = static_cast<std::uint8_t>(decode_symbol(in, literal_trees[literal_map[context]]));
            *dst = byte;
            p2 = p1;
            p1 = byte;
          }
        }
        pos += run;
      }
      if (pos == end) break;  // the meta-block ends inside this command: no distance follows

      // Section 4: the distance.
      std::uint32_t distance;
      bool remember = true;
      if (command.implicit_last_distance) {
        distance = last[0];
        remember = false;
      } else {
        if (mb.distance.remaining == 0) switch_block(in, mb.distance, arena);
        --mb.distance.remaining;
        const unsigned tree = mb.distance_map[std::size_t{mb.distance.type} * distance_contexts + command.distance_context];
        const unsigned code = read_symbol(in, mb.distance_trees[tree]);
        if (code < ring_codes) {
          const RingCode ring = ring_code_meaning[code];
          const std::int64_t value = std::int64_t{last[ring.back]} + ring.delta;
          if (value <= 0) fail(Failure::distance);
          distance = static_cast<std::uint32_t>(value);
          remember = code != 0;
        } else {
          const DistanceCode& d = mb.distance_codes[code - ring_codes];
          distance = d.base + (in.read(d.extra_bits) << mb.postfix_bits);
        }
      }

      const std::size_t max_distance = std::min(pos, max_backward_);
      if (distance > max_distance) {
        // Section 8: a static dictionary word.
        if (copy_length < min_word_length || copy_length > max_word_length) fail(Failure::dictionary_length);
        const auto word_length = static_cast<unsigned>(copy_length);
        const std::size_t word_id = distance - max_distance - 1;
        const unsigned index_bits = dictionary_size_bits_by_length[word_length];
        const std::size_t index = word_id & ((std::size_t{1} << index_bits) - 1);
        const std::size_t transform = word_id >> index_bits;
        if (transform >= transform_count) fail(Failure::transform_id);
        const auto id = static_cast<unsigned>(transform);
        if (transformed_length(id, word_length) > end - pos) fail(Failure::copy_too_long);
        const std::uint8_t* word = dictionary_words.data() + dictionary_offsets_by_length[word_length] + index * word_length;
        pos += write_transformed_word(out + pos, word, word_length, id);
      } else {
        if (copy_length > end - pos) fail(Failure::copy_too_long);
        if (remember) last = {distance, last[0], last[1], last[2]};
        copy_match(out + pos, distance, copy_length);
        pos += copy_length;
      }
      in.check_not_truncated();
    }
    in.check_not_truncated();
    in_ = in;
    pos_ = pos;
    last_distances_ = last;
  }

  BitReader in_;
  std::size_t max_output_;
  std::size_t max_backward_ = 0;
  std::vector<std::uint8_t> out_;
  std::size_t pos_ = 0;  // bytes produced
  std::array<std::uint32_t, 4> last_distances_{4, 11, 15, 16};  // section 4, the last one first
  CodeArena arena_;
};

}  // namespace
}  // namespace detail

DecodeResult decode(std::span<const std::uint8_t> input, std::size_t max_output) {
  detail::Decoder decoder(input, max_output);
  try {
    return DecodeResult::success(decoder.run());
  } catch (const detail::DecodeError& error) {
    return DecodeResult::failure(std::string(detail::failure_text(decoder.explain(error.failure))));
  } catch (const std::bad_alloc&) {
    return DecodeResult::failure(std::string(detail::failure_text(detail::Failure::out_of_memory)));
  }
}

}  // namespace brotli
