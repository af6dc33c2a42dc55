// Getting the asset for a request path: the fallback chain that ends at the start page, the text
// round trip of HTML assets and content-type detection.
#include <array>
#include <string>

#include "content_type.hpp"
#include "platform/assets.hpp"
#include "platform/env.hpp"
#include "platform/log.hpp"
#include "text/percent_decode.hpp"

namespace platform {
namespace {

constexpr std::string_view index_page = "index.html";
constexpr std::string_view html_extension = ".html";
constexpr std::string_view not_found_text = "asset not found: ";

// The path as the chain uses it: without one trailing "/", percent-decoded (invalid UTF-8 becoming
// U+FFFD), without one leading "/"; empty means the index page.
std::string chain_path(std::string_view path) {
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = utf8_lossy(detail::percent_decode(path));
  if (decoded.empty()) return std::string(index_page);
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

}  // namespace

Result<Asset> get_asset(const AssetProvider& assets, std::string_view path) {
  const std::string p = chain_path(path);
  // Tried in order; before each fallback the chain says which one it takes.
  const std::array<std::string, 4> candidates{p, p + std::string(html_extension), p + "/" + std::string(index_page),
                                              std::string(index_page)};
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (i > 0) log::debug("Asset `" + p + "` not found; fallback to " + candidates[i]);
    const std::string key = asset_key(candidates[i]);
    std::optional<std::vector<std::uint8_t>> bytes = assets.lookup(key);
    if (!bytes) continue;

    Asset asset;
    if (key.ends_with(html_extension)) {
      // HTML is served as text: whatever is not UTF-8 in it becomes U+FFFD.
      const std::string text = utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
      asset.bytes.assign(text.begin(), text.end());
    } else {
      asset.bytes = std::move(*bytes);
    }
    asset.content_type = detail::content_type(asset.bytes, p);
    return asset;
  }
  const std::string text = std::string(not_found_text) + p;
  log::error(text);
  return Error(text);
}

}  // namespace platform
