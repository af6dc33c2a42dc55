# The embedded-asset server's sources (paths relative to platform/), compiled into platform_common.
set(PLATFORM_ASSET_SOURCES
  src/common/asset_key.cpp
  src/common/asset_lookup.cpp
  src/common/asset_origin.cpp
  src/common/asset_origin_url.cpp
  src/common/asset_provider.cpp
  src/common/asset_server.cpp
  src/common/content_type.cpp
  src/common/percent_decode.cpp
)
