// Backend-free steps of answering a local scheme through ordinary http addresses ("http://<name>.…"):
// which scheme an address belongs to, its rewrite to the scheme's own form, the checks a converted
// request must pass, the requesting document's origin, and the status line of an answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "page_bridge.hpp"

namespace platform::detail {

// The resource filter that sends a scheme's requests to us: "http://" + name + ".*".
std::string local_scheme_filter(std::string_view name);

// The index of the first scheme whose prefix "http://" + name + "." starts `address`.
std::optional<std::size_t> find_local_scheme(std::string_view address, const std::vector<LocalScheme>& schemes);

// `address` with its first "http://" + name + "." replaced by name + "://".
std::string rewrite_local_address(std::string_view address, std::string_view name);

// Whether `request` is a request a scheme server can be given: a method that is an HTTP token,
// header names that are tokens, header values without CR, LF or NUL, and an address that parses.
bool is_valid_scheme_request(const SchemeRequest& request);

// The origin of the document that made a request, from what the web view put in the request: its
// "Origin" header, else the origin of its "Referer" header, else "null". A page cannot set either
// header itself.
std::string requesting_origin(const std::vector<std::pair<std::string, std::string>>& headers);

// The origin of a document address ("null" for an address without a tuple origin or none at all).
std::string document_origin(std::string_view address);

// The reason phrase of a status code (RFC 9110), "" for one it does not name.
std::string_view reason_phrase(int status);

}  // namespace platform::detail
