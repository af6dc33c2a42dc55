# The backend-free pixel step of the default window icon (paths relative to platform/).
set(PLATFORM_ICON_SOURCES src/common/icon_pixels.cpp)
