// WebView2's side of the local schemes: a resource request read into a scheme request (method,
// headers, body), and a scheme server's answer made into a resource response.
#pragma once

#include <optional>
#include <string>

#include "../com_ptr.hpp"
#include "bridge/page_bridge.hpp"
#include "platform/assets.hpp"
#include "webview2_abi.hpp"

namespace platform::win32 {

struct ReadRequest {
  detail::SchemeRequest request;  // the address still as the page asked for it
  std::string frame_origin;       // the requesting document's origin, from the request's headers
};

// Reads everything of `request` (the body in chunks of 1,024 bytes); none when any part cannot be read
// or is not valid Unicode.
std::optional<ReadRequest> read_resource_request(webview2::ICoreWebView2WebResourceRequest& request);

// The runtime's response object for `answer`, or the failure's HRESULT.
HRESULT make_resource_response(webview2::ICoreWebView2Environment& environment, const HttpResponse& answer,
                               ComPtr<webview2::ICoreWebView2WebResourceResponse>& response);

}  // namespace platform::win32
