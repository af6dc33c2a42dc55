// Answering requests of the asset scheme: one response per request, status 200 with the asset or
// 500 with the failure's text, always naming the web view's origin for cross-origin reads.
#include <string>

#include "platform/assets.hpp"

namespace platform {
namespace {

constexpr std::string_view local_host = "://localhost";
constexpr std::string_view allow_origin_header = "Access-Control-Allow-Origin";
constexpr std::string_view content_type_header = "Content-Type";
constexpr std::string_view policy_header = "Content-Security-Policy";
constexpr std::string_view failure_type = "text/plain";

// The path of an address in the scheme's own form; query and fragment play no part.
std::string_view request_path(std::string_view request_url, std::string_view scheme) {
  request_url = request_url.substr(0, request_url.find_first_of("?#"));
  const std::string prefix = std::string(scheme) + std::string(local_host);
  if (!request_url.starts_with(prefix)) return {};
  return request_url.substr(prefix.size());
}

}  // namespace

HttpResponse serve_request(const AssetProvider& assets, std::string_view request_url, std::string_view webview_origin,
                           std::string_view scheme) {
  Result<Asset> asset = get_asset(assets, request_path(request_url, scheme));
  HttpResponse response;
  if (asset) {
    response.status = 200;
    response.headers.emplace_back(allow_origin_header, webview_origin);
    response.headers.emplace_back(content_type_header, asset->content_type);
    if (asset->csp) response.headers.emplace_back(policy_header, *asset->csp);
    response.body = std::move(asset.value().bytes);
    return response;
  }
  response.status = 500;
  response.headers.emplace_back(content_type_header, failure_type);
  response.headers.emplace_back(allow_origin_header, webview_origin);
  const std::string& text = asset.error().text();
  response.body.assign(text.begin(), text.end());
  return response;
}

}  // namespace platform
