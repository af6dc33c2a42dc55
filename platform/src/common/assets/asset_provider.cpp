// Embedded assets: brotli streams from the build-time table, decompressed on every lookup.
#include "brotli/decode.hpp"
#include "platform/assets.hpp"

namespace platform {

std::optional<std::vector<std::uint8_t>> EmbeddedAssets::lookup(std::string_view key) const {
  for (const AssetEntry& entry : table_) {
    if (entry.key != key) continue;
    brotli::DecodeResult decoded = brotli::decode(entry.data, max_asset_size_);
    if (!decoded.ok()) return std::nullopt;  // a damaged stream counts as missing
    return std::move(decoded).bytes();
  }
  return std::nullopt;
}

}  // namespace platform
