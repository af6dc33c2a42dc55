// The fallback chain's diagnostics, content-type detection and the text round trip of HTML assets.
#include <gtest/gtest.h>

#include "test_assets.hpp"

namespace assets_test {
namespace {

using platform::log::Level;
using Entries = std::vector<std::pair<Level, std::string>>;

TEST(GetAsset, WritesEachFallbackAtDebugLevel) {
  const FakeAssets assets(Files{{"/index.html", "<!doctype html>\n"}});
  const LogCapture log;
  const auto asset = platform::get_asset(assets, "/missing/page");
  ASSERT_TRUE(asset.ok());
  // Four lookups give three entries, because an entry is written when moving on to the next
  // candidate and the final hit adds none. The messages name paths without the leading slash that
  // the lookup keys carry.
  EXPECT_EQ(log.entries(), (Entries{
                               {Level::debug, "Asset `missing/page` not found; fallback to missing/page.html"},
                               {Level::debug, "Asset `missing/page` not found; fallback to missing/page/index.html"},
                               {Level::debug, "Asset `missing/page` not found; fallback to index.html"},
                           }));
}

TEST(GetAsset, StopsAtTheFirstFallbackThatExists) {
  // The table has no /index.html, so a chain that missed these two files could not succeed through
  // the last fallback.
  const FakeAssets assets(Files{{"/docs/index.html", "<p>docs</p>"}, {"/about.html", "<p>about</p>"}});
  const LogCapture log;
  // The trailing slash is dropped before the first lookup, so the chain starts at /docs and not at
  // /docs/.
  const auto docs = platform::get_asset(assets, "/docs/");
  ASSERT_TRUE(docs.ok());
  EXPECT_EQ(text_of(docs->bytes), "<p>docs</p>");
  const auto about = platform::get_asset(assets, "/about");
  ASSERT_TRUE(about.ok());
  EXPECT_EQ(text_of(about->bytes), "<p>about</p>");
  EXPECT_EQ(log.entries(), (Entries{
                               {Level::debug, "Asset `docs` not found; fallback to docs.html"},
                               {Level::debug, "Asset `docs` not found; fallback to docs/index.html"},
                               {Level::debug, "Asset `about` not found; fallback to about.html"},
                           }));
  // Both calls use the same provider, so the keys add up in call order: three for /docs/ and two
  // for /about. Nothing is asked after a hit.
  EXPECT_EQ(assets.asked(), (std::vector<std::string>{"/docs", "/docs.html", "/docs/index.html", "/about", "/about.html"}));
}

TEST(GetAsset, FailsWithAnErrorDiagnostic) {
  // With an empty table even the last fallback, index.html, misses, which is what makes the call
  // fail.
  const FakeAssets assets(Files{});
  const LogCapture log;
  // The path is percent-decoded before the lookups, so the error and the log show a space in place
  // of %20.
  const auto asset = platform::get_asset(assets, "/a%20b");
  ASSERT_FALSE(asset.ok());
  EXPECT_EQ(asset.error().text(), "asset not found: a b");
  // The failure of the last candidate is logged once, at error level, with the same text as the
  // returned error.
  EXPECT_EQ(log.entries(), (Entries{
                               {Level::debug, "Asset `a b` not found; fallback to a b.html"},
                               {Level::debug, "Asset `a b` not found; fallback to a b/index.html"},
                               {Level::debug, "Asset `a b` not found; fallback to index.html"},
                               {Level::error, "asset not found: a b"},
                           }));
}

TEST(GetAsset, HtmlIsServedAsValidUtf8AndOtherBytesAsTheyAre) {
  // 0xFF cannot begin a UTF-8 sequence and 0xC3 lacks its continuation byte, so in HTML each
  // becomes one U+FFFD, the bytes EF BF BD. The same two bytes in the .bin file must come back
  // unchanged.
  const FakeAssets assets(Files{{"/page.html", "<p>\xFF\xC3</p>"}, {"/blob.bin", "\xFF\xC3"}});
  const auto page = platform::get_asset(assets, "/page.html");
  ASSERT_TRUE(page.ok());
  EXPECT_EQ(text_of(page->bytes), "<p>\xEF\xBF\xBD\xEF\xBF\xBD</p>");
  const auto blob = platform::get_asset(assets, "/blob.bin");
  ASSERT_TRUE(blob.ok());
  EXPECT_EQ(text_of(blob->bytes), "\xFF\xC3");
}

struct TypeCase {
  const char* path;
  // A std::string, because several signatures contain NUL bytes. Those cases pass a length, as a
  // literal alone would be cut at its first NUL.
  std::string content;
  const char* type;
};

// An unknown or absent extension gives text/html, while .bin gives application/octet-stream. Some
// literals are split, as in "\x7F" "ELF\x02", because a hex escape takes in every hex digit that
// follows and would swallow the E.
const TypeCase type_cases[] = {
    // The extension table.
    {"/app.js", "console.log(1)", "text/javascript"},
    {"/app.mjs", "export {}", "text/javascript"},
    {"/style.css", "body{}", "text/css"},
    {"/style.less", "@x: 1;", "text/css"},
    {"/style.sass", "a\n  b: c", "text/css"},
    {"/style.styl", "a\n  b c", "text/css"},
    {"/data.csv", "a,b\n", "text/csv"},
    {"/data.json", "{}", "application/json"},
    {"/data.jsonld", "{}", "application/ld+json"},
    {"/notes.txt", "plain words", "text/plain"},
    {"/blob.bin", "\x01\x02", "application/octet-stream"},
    {"/doc.rtf", "not really rtf", "application/rtf"},
    {"/clip.mp4", "no signature", "video/mp4"},
    {"/favicon.ico", "no signature", "image/vnd.microsoft.icon"},
    {"/page.html", "hello", "text/html"},
    {"/unknown.xyz", "hello", "text/html"},
    {"/README", "hello", "text/html"},
    // The signature table wins over the extension.
    {"/image.txt", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image/png"},
    {"/photo.bin", "\xFF\xD8\xFF\xE0", "image/jpeg"},
    {"/anim.css", "GIF89a...", "image/gif"},
    {"/pic.json", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "image/webp"},
    {"/sound.js", std::string("RIFF\x10\0\0\0WAVEfmt ", 16), "audio/wav"},
    {"/song.txt", std::string("ID3\x04\0", 5), "audio/mpeg"},
    {"/movie.txt", std::string("\0\0\0\x18" "ftypmp42", 12), "video/mp4"},
    {"/movie.webm", "\x1A\x45\xDF\xA3", "video/webm"},
    {"/archive.txt", "PK\x03\x04", "application/zip"},
    {"/archive.gz.txt", "\x1F\x8B\x08", "application/gzip"},
    {"/font.css", std::string("wOF2\0\1\0\0", 8), "font/woff2"},
    {"/manual.txt", "%PDF-1.7", "application/pdf"},
    {"/setup.txt", std::string("MZ\x90\0", 4), "application/vnd.microsoft.portable-executable"},
    {"/prog.txt", "\x7F" "ELF\x02", "application/x-executable"},
    {"/module.txt", std::string("\0asm\1\0\0\0", 8), "application/wasm"},
    // HTML by a leading tag, in any case, after white space; the start page under any name.
    {"/missing.css", "<!doctype html>\n<html lang=\"en\">", "text/html"},
    {"/x.json", "  \n<HTML>", "text/html"},
    {"/x.js", "<script src=a.js></script>", "text/html"},
    {"/x.txt", "<!-- note -->", "text/html"},
    {"/x.css", "<pre>", "text/css"},  // not one of the tags
    {"/x.css", "<html", "text/css"},  // a tag must end with a space or ">"
    // SVG is never sniffed.
    {"/icon.svg", "<html>not really", "image/svg+xml"},
    {"/icon.svg", "\x89PNG\r\n\x1a\n", "image/svg+xml"},
};

class ContentType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ContentType, IsDetected) {
  const TypeCase& c = GetParam();
  // The table holds just the requested path, so no fallback takes part and the type depends on
  // this path and content alone.
  const FakeAssets assets(Files{{c.path, c.content}});
  const auto asset = platform::get_asset(assets, c.path);
  ASSERT_TRUE(asset.ok());
  EXPECT_EQ(asset->content_type, c.type) << c.path;
}

// The cases register under the suite name Table/ContentType, so the plain ContentType test below
// can use another fixture class without a clash in GoogleTest.
INSTANTIATE_TEST_SUITE_P(Table, ContentType, ::testing::ValuesIn(type_cases));

TEST(ContentType, ComesFromTheRequestedPathNotTheFallback) {
  // The bytes come from /index.html, but .css in the requested path decides the type. The content
  // must have no leading tag, since one would be detected as HTML and hide the difference.
  const FakeAssets assets(Files{{"/index.html", "plain text, no tag"}});
  const auto asset = platform::get_asset(assets, "/styles/site.css");
  ASSERT_TRUE(asset.ok());
  EXPECT_EQ(asset->content_type, "text/css");
}

}  // namespace
}  // namespace assets_test
