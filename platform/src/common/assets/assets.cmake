# The embedded-asset server's sources (paths relative to platform/), compiled into platform_common.
set(PLATFORM_ASSET_SOURCES
  src/common/assets/asset_key.cpp
  src/common/assets/asset_lookup.cpp
  src/common/assets/asset_origin.cpp
  src/common/assets/asset_origin_url.cpp
  src/common/assets/asset_provider.cpp
  src/common/assets/asset_server.cpp
  src/common/assets/content_type.cpp
  src/common/text/percent_decode.cpp
)
