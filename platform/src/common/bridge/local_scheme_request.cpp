#include "local_scheme_request.hpp"

#include <algorithm>

#include "url/url.hpp"

namespace platform::detail {
namespace {

std::string local_prefix(std::string_view name) { return "http://" + std::string(name) + "."; }

// RFC 9110 token characters.
bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), is_token_char); }

bool is_field_value(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

const std::string* header(const std::vector<std::pair<std::string, std::string>>& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (equals_ignoring_case(key, name)) return &value;
  }
  return nullptr;
}

}  // namespace

std::string local_scheme_filter(std::string_view name) { return local_prefix(name) + "*"; }

std::optional<std::size_t> find_local_scheme(std::string_view address, const std::vector<LocalScheme>& schemes) {
  for (std::size_t index = 0; index < schemes.size(); ++index) {
    if (address.starts_with(local_prefix(schemes[index].name))) return index;
  }
  return std::nullopt;
}

std::string rewrite_local_address(std::string_view address, std::string_view name) {
  const std::string prefix = local_prefix(name);
  std::string rewritten(address);
  if (const std::size_t at = rewritten.find(prefix); at != std::string::npos) {
    rewritten.replace(at, prefix.size(), std::string(name) + "://");
  }
  return rewritten;
}

bool is_valid_scheme_request(const SchemeRequest& request) {
  if (!is_token(request.method)) return false;
  for (const auto& [name, value] : request.headers) {
    if (!is_token(name) || !is_field_value(value)) return false;
  }
  return static_cast<bool>(url::parse(request.url));
}

std::string document_origin(std::string_view address) {
  const url::ParseResult parsed = url::parse(address);
  return parsed ? parsed.value().origin() : std::string("null");
}

std::string requesting_origin(const std::vector<std::pair<std::string, std::string>>& headers) {
  if (const std::string* origin = header(headers, "Origin")) return *origin;
  if (const std::string* referrer = header(headers, "Referer")) return document_origin(*referrer);
  return "null";
}

std::string_view reason_phrase(int status) {
  static constexpr std::pair<int, std::string_view> phrases[] = {
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {204, "No Content"},
      {206, "Partial Content"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {409, "Conflict"},
      {410, "Gone"},
      {413, "Content Too Large"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {422, "Unprocessable Content"},
      {429, "Too Many Requests"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
  };
  for (const auto& [code, phrase] : phrases) {
    if (code == status) return phrase;
  }
  return {};
}

}  // namespace platform::detail
