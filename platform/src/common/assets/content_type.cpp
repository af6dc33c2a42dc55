// The signature table and the extension table behind content-type detection.
#include "content_type.hpp"

#include <array>
#include <cstddef>

namespace platform::detail {
namespace {

using namespace std::string_view_literals;

// Bytes that must stand at an offset; a signature holds when all its parts do.
struct Part {
  // Counted from the asset's first byte. A part needs offset plus length bytes to match: "ustar"
  // at 257 needs at least 262.
  std::size_t offset;
  std::string_view bytes;
};
struct Signature {
  // Both parts must match. Where an entry gives only one, the second is value-initialised with
  // empty bytes, which matches() accepts, so the first part alone decides.
  std::array<Part, 2> parts;  // a part with no bytes is unused
  std::string_view type;
};

// More specific signatures come before those they share a start with (RIFF, ftyp).
constexpr std::array signatures{
    // images
    Signature{{{{0, "\x89PNG\r\n\x1a\n"sv}}}, "image/png"},
    Signature{{{{0, "\xff\xd8\xff"sv}}}, "image/jpeg"},
    Signature{{{{0, "GIF87a"sv}}}, "image/gif"},
    Signature{{{{0, "GIF89a"sv}}}, "image/gif"},
    Signature{{{{0, "RIFF"sv}, {8, "WEBP"sv}}}, "image/webp"},
    Signature{{{{4, "ftypavif"sv}}}, "image/avif"},
    Signature{{{{0, "BM"sv}}}, "image/bmp"},
    Signature{{{{0, "\x00\x00\x01\x00"sv}}}, "image/vnd.microsoft.icon"},
    Signature{{{{0, "II*\x00"sv}}}, "image/tiff"},
    Signature{{{{0, "MM\x00*"sv}}}, "image/tiff"},
    // audio
    Signature{{{{0, "RIFF"sv}, {8, "WAVE"sv}}}, "audio/wav"},
    Signature{{{{0, "ID3"sv}}}, "audio/mpeg"},
    Signature{{{{0, "OggS"sv}}}, "audio/ogg"},
    Signature{{{{0, "fLaC"sv}}}, "audio/flac"},
    Signature{{{{0, "FORM"sv}, {8, "AIFF"sv}}}, "audio/aiff"},
    Signature{{{{0, "MThd"sv}}}, "audio/midi"},
    // video
    Signature{{{{0, "RIFF"sv}, {8, "AVI "sv}}}, "video/x-msvideo"},
    Signature{{{{4, "ftyp"sv}}}, "video/mp4"},
    Signature{{{{0, "\x1a\x45\xdf\xa3"sv}}}, "video/webm"},
    // archives
    Signature{{{{0, "PK\x03\x04"sv}}}, "application/zip"},
    Signature{{{{0, "\x1f\x8b"sv}}}, "application/gzip"},
    Signature{{{{0, "BZh"sv}}}, "application/x-bzip2"},
    Signature{{{{0, "\xfd" "7zXZ\x00"sv}}}, "application/x-xz"},
    Signature{{{{0, "7z\xbc\xaf\x27\x1c"sv}}}, "application/x-7z-compressed"},
    Signature{{{{0, "Rar!\x1a\x07"sv}}}, "application/vnd.rar"},
    Signature{{{{257, "ustar"sv}}}, "application/x-tar"},
    // fonts
    Signature{{{{0, "wOFF"sv}}}, "font/woff"},
    Signature{{{{0, "wOF2"sv}}}, "font/woff2"},
    Signature{{{{0, "OTTO"sv}}}, "font/otf"},
    Signature{{{{0, "\x00\x01\x00\x00\x00"sv}}}, "font/ttf"},
    // documents
    Signature{{{{0, "%PDF-"sv}}}, "application/pdf"},
    Signature{{{{0, "{\\rtf"sv}}}, "application/rtf"},
    Signature{{{{0, "%!PS"sv}}}, "application/postscript"},
    Signature{{{{0, "SQLite format 3\x00"sv}}}, "application/vnd.sqlite3"},
    // executables
    Signature{{{{0, "MZ"sv}}}, "application/vnd.microsoft.portable-executable"},
    Signature{{{{0, "\x7f" "ELF"sv}}}, "application/x-executable"},
    Signature{{{{0, "\x00" "asm"sv}}}, "application/wasm"},
};

// HTML is recognised by one of these tags, after leading white space, in any case, followed by a
// space or ">" (the WHATWG MIME Sniffing Standard's tags).
constexpr std::array html_tags{
    "<!doctype html"sv, "<html"sv, "<head"sv, "<script"sv, "<iframe"sv, "<h1"sv, "<div"sv, "<font"sv, "<table"sv,
    "<a"sv, "<style"sv, "<title"sv, "<b"sv, "<body"sv, "<br"sv, "<p"sv, "<!--"sv,
};

// Extensions are stored in lower case without the dot and compared exactly, so "JS" does not find
// "js".
struct Extension {
  std::string_view extension;
  std::string_view type;
};
constexpr std::array extensions{
    Extension{"bin", "application/octet-stream"},
    Extension{"css", "text/css"},
    Extension{"less", "text/css"},
    Extension{"sass", "text/css"},
    Extension{"styl", "text/css"},
    Extension{"csv", "text/csv"},
    Extension{"html", "text/html"},
    Extension{"ico", "image/vnd.microsoft.icon"},
    Extension{"js", "text/javascript"},
    Extension{"mjs", "text/javascript"},
    Extension{"json", "application/json"},
    Extension{"jsonld", "application/ld+json"},
    Extension{"mp4", "video/mp4"},
    Extension{"rtf", "application/rtf"},
    Extension{"svg", "image/svg+xml"},
    Extension{"txt", "text/plain"},
};
// Also covers paths without an extension: a request for "settings" that falls back to the index
// page still gets an HTML type.
constexpr std::string_view other_extension_type = "text/html";
constexpr std::string_view html_type = "text/html";
constexpr std::string_view plain_text_type = "text/plain";

bool matches(std::span<const std::uint8_t> bytes, const Part& part) {
  if (part.bytes.empty()) return true;
  // The size is compared with the offset first because the subtraction is unsigned: with 3 bytes
  // and offset 8 it would wrap to a huge number, and the loop would read past the end.
  if (bytes.size() < part.offset || bytes.size() - part.offset < part.bytes.size()) return false;
  for (std::size_t i = 0; i < part.bytes.size(); ++i) {
    // Where char is signed, '\x89' would promote to -119 and never equal the byte 137, hence the
    // cast.
    if (bytes[part.offset + i] != static_cast<std::uint8_t>(part.bytes[i])) return false;
  }
  return true;
}

bool is_html_white_space(std::uint8_t b) { return b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x20; }

// Only the input is folded, so entries in html_tags must be written in lower case. Bytes outside
// A-Z pass through unchanged.
std::uint8_t ascii_lower(std::uint8_t b) { return b >= 'A' && b <= 'Z' ? static_cast<std::uint8_t>(b + 32) : b; }

bool starts_with_html_tag(std::span<const std::uint8_t> bytes) {
  // Stops at bytes.size() at the latest, so the subtraction below cannot wrap; empty or all-blank
  // input leaves 0 bytes and every tag is skipped.
  std::size_t start = 0;
  while (start < bytes.size() && is_html_white_space(bytes[start])) ++start;
  for (const std::string_view tag : html_tags) {
    // Also keeps the read of the following byte in range, which happens even when the tag differs.
    if (bytes.size() - start <= tag.size()) continue;  // the tag and one byte after it
    bool same = true;
    for (std::size_t i = 0; i < tag.size() && same; ++i) {
      same = ascii_lower(bytes[start + i]) == static_cast<std::uint8_t>(tag[i]);
    }
    const std::uint8_t after = bytes[start + tag.size()];
    // The following byte separates tags that share a start: "<body>" fails "<b" because 'o'
    // follows, then matches "<body".
    if (same && (after == ' ' || after == '>')) return true;
  }
  return false;
}

}  // namespace

// The first match in table order wins: "ftypavif" at offset 4 gives image/avif, while "ftypisom"
// falls through to the plain "ftyp" entry and gives video/mp4. The returned view refers to a
// string literal, so it outlives the call.
std::string_view sniff_content_type(std::span<const std::uint8_t> bytes) {
  for (const Signature& signature : signatures) {
    if (matches(bytes, signature.parts[0]) && matches(bytes, signature.parts[1])) return signature.type;
  }
  if (starts_with_html_tag(bytes)) return html_type;
  return {};
}

std::string_view extension_content_type(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  // "app.min.js" gives "js". A trailing dot gives an empty extension, which no entry matches.
  const std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
  for (const Extension& e : extensions) {
    if (e.extension == extension) return e.type;
  }
  return other_extension_type;
}

// get_asset() passes the decoded request path here, not the key of the asset that the fallback
// chain found, so the extension is the one requested.
std::string content_type(std::span<const std::uint8_t> bytes, std::string_view path) {
  // SVG is text and may open with a comment: "<!-- " would be sniffed as HTML. The test is
  // case-sensitive.
  if (!path.ends_with(".svg")) {
    const std::string_view sniffed = sniff_content_type(bytes);
    if (!sniffed.empty() && sniffed != plain_text_type) return std::string(sniffed);
  }
  // Reached by formats without a signature, such as CSS, JavaScript and JSON, whose type rests on
  // the path alone.
  return std::string(extension_content_type(path));
}

}  // namespace platform::detail
