// The embedded-asset server: the read-only asset table made at build time, lookup by asset key, the
// fallback chain that ends at the start page, content-type detection, and answers to the asset scheme.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.hpp"

namespace url {
class Url;
}

namespace platform {

// The asset scheme's name. Its local origin is "http://asset.localhost" on Windows; on Linux the web
// view serves the scheme itself, as asset://localhost/...
inline constexpr std::string_view asset_scheme = "asset";

// One entry of the build-time asset table: the asset key ("/" + the file's path in the front-end
// folder) and the file's bytes compressed with brotli.
struct AssetEntry {
  std::string_view key;
  std::span<const std::uint8_t> data;
};

class AssetProvider {
 public:
  virtual ~AssetProvider() = default;
  // The bytes stored under an asset key, or nothing when there are none.
  virtual std::optional<std::vector<std::uint8_t>> lookup(std::string_view key) const = 0;
};

// The largest asset EmbeddedAssets decompresses; a stream that would decode to more counts as missing.
inline constexpr std::size_t max_embedded_asset_size = std::size_t{64} << 20;

// Assets from a build-time table. Every lookup decompresses anew (nothing is cached); a stream that
// fails to decompress counts as not in the table. The table must outlive the provider.
class EmbeddedAssets final : public AssetProvider {
 public:
  explicit EmbeddedAssets(std::span<const AssetEntry> table, std::size_t max_asset_size = max_embedded_asset_size)
      : table_(table), max_asset_size_(max_asset_size) {}
  std::optional<std::vector<std::uint8_t>> lookup(std::string_view key) const override;

 private:
  std::span<const AssetEntry> table_;
  std::size_t max_asset_size_;
};

// The asset key of a path by the rules of Windows paths: "/" and "\" separate components; empty and
// "." components are dropped, ".." stays; "/" + the components joined by "/". A path that starts with
// a drive or device prefix ("C:", "\\server\share", "\\?\...") gives a key that starts with that prefix
// instead, which no table entry matches.
std::string asset_key(std::string_view path);

struct Asset {
  std::vector<std::uint8_t> bytes;
  std::string content_type;
  std::optional<std::string> csp;  // a content-security policy to send with the asset
};

// The asset for a request path: percent-decoded, then looked up as it is, with ".html", with
// "/index.html", and finally as "index.html" (each fallback written to the log at debug level).
// Fails with "asset not found: <path>" when even the last is missing.
Result<Asset> get_asset(const AssetProvider& assets, std::string_view path);

struct HttpResponse {
  int status;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;
};

// Answers one request of the asset scheme. `request_url` is in the scheme's own form
// (<scheme>://localhost/<path>; query and fragment are ignored; any other form is the empty path).
// `webview_origin` is the requesting web view's origin, named in Access-Control-Allow-Origin.
HttpResponse serve_request(const AssetProvider& assets, std::string_view request_url, std::string_view webview_origin,
                           std::string_view scheme = asset_scheme);

// The origin a web view's asset responses name, from the address it was created with: an http or
// https address gives scheme://host[:port] ("null" without a host); any other scheme gives
// "http://<scheme>.localhost". Computed once, when the web view is created.
std::string webview_origin(const url::Url& address);

// The same rules on the address's parts as the URL Standard's getters give them: the scheme without
// ":", the hostname and the port ("" when the address has none).
std::string webview_origin(std::string_view scheme, std::string_view hostname, std::string_view port);

}  // namespace platform
