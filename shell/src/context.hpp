// The context constructor: builds the application context from the build-time configuration.
#pragma once

#include <span>

#include "platform/assets.hpp"
#include "platform/context.hpp"

namespace talvenor {

// Takes the embedded-asset table and returns the context. A version text that is no semantic version
// ends in a fatal stop; a default window icon that cannot be made is left out with a warning.
platform::Context make_context(std::span<const platform::AssetEntry> assets);

}  // namespace talvenor
