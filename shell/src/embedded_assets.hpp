// The embedded-asset table of the front-end folder, generated at build time.
#pragma once

#include <span>

#include "platform/assets.hpp"

namespace shell_assets {

std::span<const platform::AssetEntry> asset_table();

}  // namespace shell_assets
