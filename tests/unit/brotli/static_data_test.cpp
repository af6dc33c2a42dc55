// The generated dictionary and transforms, and the block count table, checked against the data the
// reference library exposes: every transform applied to every dictionary word.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "dictionary.hpp"
#include "lengths.hpp"
#include "static_tables.hpp"

// Exported by Debian's libbrotlicommon 1.0.9 but not declared in its public headers.
extern "C" {
const void* BrotliGetTransforms(void);
int BrotliTransformDictionaryWord(std::uint8_t* dst, const std::uint8_t* word, int len, const void* transforms,
                                  int transform_idx);
struct ReferencePrefixCodeRange {
  std::uint16_t offset;
  std::uint8_t nbits;
};
extern const ReferencePrefixCodeRange _kBrotliPrefixCodeRanges[26];
}

namespace brotli_test {
namespace {

using namespace brotli::detail;

TEST(StaticData, EveryTransformOfEveryWordMatchesTheReference) {
  const void* reference = BrotliGetTransforms();
  std::array<std::uint8_t, 128> ours{};
  std::array<std::uint8_t, 128> theirs{};
  std::size_t checked = 0;
  for (unsigned length = min_word_length; length <= max_word_length; ++length) {
    const std::size_t words = std::size_t{1} << dictionary_size_bits_by_length[length];
    for (std::size_t index = 0; index < words; ++index) {
      const std::uint8_t* word = dictionary_words.data() + dictionary_offsets_by_length[length] + index * length;
      for (unsigned id = 0; id < transform_count; ++id) {
        const std::size_t n = write_transformed_word(ours.data(), word, length, id);
        const int m = BrotliTransformDictionaryWord(theirs.data(), word, static_cast<int>(length), reference,
                                                    static_cast<int>(id));
        ASSERT_EQ(n, transformed_length(id, length));
        ASSERT_EQ(n, static_cast<std::size_t>(m)) << "transform " << id << ", word length " << length;
        ASSERT_TRUE(std::equal(ours.begin(), ours.begin() + n, theirs.begin()))
            << "transform " << id << " of word " << index << " of length " << length;
        ++checked;
      }
    }
  }
  EXPECT_EQ(checked, std::size_t{13504} * transform_count);  // RFC 7932 section 8: 13,504 words
}

TEST(StaticData, BlockCountCodesMatchTheReference) {
  for (std::size_t code = 0; code < block_count_codes.size(); ++code) {
    EXPECT_EQ(block_count_codes[code].base, _kBrotliPrefixCodeRanges[code].offset) << code;
    EXPECT_EQ(block_count_codes[code].extra_bits, _kBrotliPrefixCodeRanges[code].nbits) << code;
  }
}

TEST(StaticData, LengthCodesFollowOnWithoutGaps) {
  // Each code's range ends where the next one's begins (RFC 7932 sections 5 and 6).
  const auto contiguous = [](const auto& table) {
    for (std::size_t i = 0; i + 1 < table.size(); ++i) {
      if (table[i].base + (std::uint32_t{1} << table[i].extra_bits) != table[i + 1].base) return false;
    }
    return true;
  };
  EXPECT_TRUE(contiguous(insert_length_codes));
  EXPECT_TRUE(contiguous(copy_length_codes));
  EXPECT_TRUE(contiguous(block_count_codes));
}

TEST(StaticData, CommandCellsCoverEveryInsertAndCopyCodePair) {
  // The 704 symbols name every (insert code, copy code) pair once, and the implicit-distance pairs
  // (insert 0..7, copy 0..15) a second time.
  std::array<std::array<int, 24>, 24> seen{};
  for (const CommandCode& c : command_codes) {
    const auto code_of = [](const auto& table, std::uint32_t base) {
      for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].base == base) return i;
      }
      return table.size();
    };
    ++seen[code_of(insert_length_codes, c.insert.base)][code_of(copy_length_codes, c.copy.base)];
  }
  for (std::size_t insert = 0; insert < 24; ++insert) {
    for (std::size_t copy = 0; copy < 24; ++copy) {
      EXPECT_EQ(seen[insert][copy], insert < 8 && copy < 16 ? 2 : 1) << insert << ", " << copy;
    }
  }
}

}  // namespace
}  // namespace brotli_test
