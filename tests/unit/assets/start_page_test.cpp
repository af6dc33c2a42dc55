// The start page in the front-end folder, byte for byte, and the build-time table made of it.
#include <gtest/gtest.h>

#include "brotli/decode.hpp"
#include "test_assets.hpp"

namespace dist_assets {
// The returned span only views the entries, so calling this again in each test copies no page
// data.
std::span<const platform::AssetEntry> asset_table();
}

namespace assets_test {
namespace {

// Compared byte for byte, so indentation and the final newline count too. Its length also sets the
// output limits in the last test, which therefore follow any edit of this text.
constexpr std::string_view expected_start_page =
    "<!doctype html>\n"
    "<html lang=\"en\">\n"
    "  <head>\n"
    "    <meta charset=\"utf-8\" />\n"
    "    <title>Talvenor</title>\n"
    "  </head>\n"
    "  <body style=\"background:#0b0e18;color:#e8e4d4;font-family:system-ui,sans-serif;padding:48px\">\n"
    "    <!-- The shell platform needs a local front-end folder; the application window itself opens the public "
    "game page (shell/src/lib.cpp). -->\n"
    "    <p>Opening Talvenor...</p>\n"
    "  </body>\n"
    "</html>\n";

TEST(StartPage, IsExactlyThePage) { EXPECT_EQ(read_file(TALVENOR_DIST_INDEX), expected_start_page); }

TEST(StartPage, TheTableHoldsExactlyTheIndexPageAsOneBrotliStream) {
  const std::span<const platform::AssetEntry> table = dist_assets::asset_table();
  // Fatal on a mismatch, because the lines below read table[0], which an empty table does not
  // have.
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].key, "/index.html");
  // Compressed: any encoder settings serve, as long as the stream is smaller than the page it holds.
  EXPECT_LT(table[0].data.size(), expected_start_page.size());
  // The limit of 65536 bytes is far above the page size, so a failure here points at the stream
  // and not at the limit.
  const brotli::DecodeResult decoded = brotli::decode(table[0].data, 1 << 16);
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  EXPECT_EQ(text_of(decoded.bytes()), expected_start_page);
}

TEST(StartPage, EmbeddedAssetsDecompressTheTable) {
  const platform::EmbeddedAssets assets(dist_assets::asset_table());
  const auto page = assets.lookup("/index.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(text_of(*page), expected_start_page);
  // Keys must match in full: the same name without its leading slash, or one letter short, finds
  // nothing.
  EXPECT_FALSE(assets.lookup("index.html").has_value());
  EXPECT_FALSE(assets.lookup("/index.htm").has_value());
}

TEST(StartPage, ADamagedOrOversizedStreamCountsAsMissing) {
  const std::span<const platform::AssetEntry> table = dist_assets::asset_table();
  // Dropping the last byte leaves a stream that stops before its end. The lookup must then give no
  // value at all rather than the part of the page decoded so far.
  const std::vector<std::uint8_t> cut(table[0].data.begin(), table[0].data.end() - 1);
  const std::vector<platform::AssetEntry> damaged{{"/index.html", cut}};
  EXPECT_FALSE(platform::EmbeddedAssets(damaged).lookup("/index.html").has_value());

  // The limit is inclusive: one byte less than the page makes the lookup fail, while exactly the
  // page size still succeeds.
  const platform::EmbeddedAssets small_limit(table, expected_start_page.size() - 1);
  EXPECT_FALSE(small_limit.lookup("/index.html").has_value());
  const platform::EmbeddedAssets exact_limit(table, expected_start_page.size());
  EXPECT_TRUE(exact_limit.lookup("/index.html").has_value());
}

}  // namespace
}  // namespace assets_test
