/*
 * Builds the complete HTML pages shown in place of the game when it has stopped or its address
 * failed to load. Both public page functions assemble a body, end it with a reload button for the
 * address and hand it to page(), which adds the frame, the title and the inline style. The address
 * and the engine's reason go through escape_html() while the body is built, since page() inserts
 * what it gets unchanged. Nothing is kept between calls.
 */
#include "shell_pages.hpp"

#include <array>

namespace platform::detail {
namespace {

constexpr std::string_view style = R"(<style>
  :root { color-scheme: light dark; }
  body { margin: 0; min-height: 100vh; display: flex; align-items: center; justify-content: center;
         font: 16px/1.5 system-ui, sans-serif; background: #1f2329; color: #e8eaed; }
  main { max-width: 36em; padding: 2em; }
  h1 { font-size: 1.6em; margin: 0 0 0.5em; }
  .address { font-family: monospace; word-break: break-all; color: #aab4c0; }
  .detail { color: #aab4c0; font-size: 0.9em; }
  button { font: inherit; margin-top: 1em; padding: 0.5em 1.5em; border: 0; border-radius: 4px;
           background: #3d7bd9; color: #fff; cursor: pointer; }
  button:focus-visible { outline: 2px solid #fff; outline-offset: 2px; }
</style>)";

// The button loads the address the page stands for again, as F5 does. (The page's own location is
// not that address: the engine shows the page in its place.) The address travels as an attribute.
std::string reload_button(std::string_view address, std::string_view label) {
  // The address is escaped for the quoted attribute, and the browser undoes that before `dataset`
  // returns it, so it never becomes part of the script text. `label` goes in unescaped and must be
  // plain text without markup.
  return "<button autofocus data-address=\"" + escape_html(address) +
         "\" onclick=\"location.replace(this.dataset.address)\">" + std::string(label) + "</button>\n";
}

std::string page(std::string_view title, const std::string& body) {
  std::string html = "<!doctype html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>";
  html += title;
  html += "</title>";
  html += style;
  html += "</head>\n<body><main>\n";
  html += body;
  html += "</main></body>\n</html>\n";
  return html;
}

struct FailureText {
  LoadFailure failure;
  std::string_view words;
};

// `other` must stay last: words_for() falls back to the last row for a failure that has none of
// its own.
constexpr std::array<FailureText, 6> failure_texts{{
    {LoadFailure::unreachable, "The game's server could not be reached. Maybe this computer is offline, or the server is down for a moment."},
    {LoadFailure::no_such_address, "There is nothing at this address."},
    {LoadFailure::unsupported_address, "This window cannot open this kind of address."},
    {LoadFailure::cannot_show, "This window cannot show what the address sent."},
    {LoadFailure::untrusted_connection, "The connection to the server is not safe: its certificate could not be trusted. The game is not shown over an unsafe connection."},
    {LoadFailure::other, "The game could not be loaded."},
}};

std::string_view words_for(LoadFailure failure) {
  for (const FailureText& text : failure_texts) {
    if (text.failure == failure) return text.words;
  }
  return failure_texts.back().words;
}

}  // namespace

// One pass over the input, so the '&' of an inserted entity is not escaped again; text that is
// already escaped is, and "&lt;" becomes "&amp;lt;". With both quotes covered, the result fits
// element text and quoted attributes. Other bytes, UTF-8 included, pass unchanged.
std::string escape_html(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string stopped_page_html(std::string_view address) {
  std::string body = "<h1>The game stopped</h1>\n";
  body += "<p>It stopped twice in a short time, so it was not started again by itself. "
          "What the game saved is kept.</p>\n";
  body += reload_button(address, "Reload");
  return page("The game stopped", body);
}

std::string failed_load_html(std::string_view address, LoadFailure failure, std::string_view engine_reason,
                             bool retried_by_itself) {
  std::string body = "<h1>The game could not be loaded</h1>\n";
  body += "<p class=\"address\">" + escape_html(address) + "</p>\n";
  body += "<p>" + escape_html(words_for(failure)) + "</p>\n";
  // Without a reason from the engine the whole paragraph is left out, so no empty brackets are
  // shown.
  if (!engine_reason.empty()) body += "<p class=\"detail\">(" + escape_html(engine_reason) + ")</p>\n";
  // The caller must pass true only when it does try again, since this page holds no timer of its
  // own.
  if (retried_by_itself) body += "<p>It is tried again by itself in a moment, and as soon as the network is back.</p>\n";
  body += reload_button(address, "Try again");
  return page("The game could not be loaded", body);
}

}  // namespace platform::detail
