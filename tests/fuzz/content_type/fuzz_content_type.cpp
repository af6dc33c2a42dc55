// Fuzzes content-type detection: the extension table and the order of the rules are checked against
// the table written out again here, HTML recognition against the WHATWG MIME Sniffing Standard's
// tag list. The input is a path, a NUL byte, and the asset's bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "assets/content_type.hpp"
#include "text_reference.hpp"

using fuzz_reference::require;

namespace {

std::string_view reference_extension_type(std::string_view path) {
  const std::size_t dot = path.find_last_of('.');
  const std::string_view ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
  if (ext == "bin") return "application/octet-stream";
  if (ext == "css" || ext == "less" || ext == "sass" || ext == "styl") return "text/css";
  if (ext == "csv") return "text/csv";
  if (ext == "html") return "text/html";
  if (ext == "ico") return "image/vnd.microsoft.icon";
  if (ext == "js" || ext == "mjs") return "text/javascript";
  if (ext == "json") return "application/json";
  if (ext == "jsonld") return "application/ld+json";
  if (ext == "mp4") return "video/mp4";
  if (ext == "rtf") return "application/rtf";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "txt") return "text/plain";
  return "text/html";
}

// "Rules for identifying an unknown MIME type", the HTML patterns: white space, then one of the tags
// in any ASCII case, then a tag-terminating byte (space or ">").
bool reference_is_html(std::string_view bytes) {
  const std::size_t start = bytes.find_first_not_of("\t\n\f\r ");
  if (start == std::string_view::npos) return false;
  std::string rest(bytes.substr(start));
  for (char& c : rest) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const std::string_view tag : {"<!doctype html", "<html", "<head", "<script", "<iframe", "<h1", "<div",
                                     "<font", "<table", "<a", "<style", "<title", "<b", "<body", "<br", "<p",
                                     "<!--"}) {
    if (rest.size() > tag.size() && rest.starts_with(tag) && (rest[tag.size()] == ' ' || rest[tag.size()] == '>')) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view path = input.substr(0, nul);
  const std::string_view body = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());

  require(platform::detail::extension_content_type(path) == reference_extension_type(path), "extension table");

  const std::string_view sniffed = platform::detail::sniff_content_type(bytes);
  // Text that starts (after white space) with "<" matches no binary signature except those that sit
  // at an offset (ftyp at 4, ustar at 257); there HTML recognition alone decides.
  const std::size_t first = body.find_first_not_of("\t\n\f\r ");
  const auto at = [&](std::size_t offset, std::string_view text) {
    return body.size() >= offset && body.substr(offset, text.size()) == text;
  };
  const bool offset_signature = at(4, "ftyp") || at(257, "ustar");
  if (first != std::string_view::npos && body[first] == '<' && !offset_signature) {
    require((sniffed == "text/html") == reference_is_html(body), "HTML recognition");
  }
  if (reference_is_html(body)) require(!sniffed.empty(), "HTML not recognised");

  const std::string type = platform::detail::content_type(bytes, path);
  const bool use_sniffed = !path.ends_with(".svg") && !sniffed.empty() && sniffed != "text/plain";
  require(type == (use_sniffed ? sniffed : reference_extension_type(path)), "rule order");
  return 0;
}
