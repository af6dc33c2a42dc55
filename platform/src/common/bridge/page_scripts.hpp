// The page-side scripts from platform/js, embedded at build time. The runtime and the message bridge
// are templates (see PageBridge); the rest are components of the runtime.
#pragma once

#include <string_view>

namespace platform::detail::page_scripts {

std::string_view runtime();
std::string_view drop_guard();
std::string_view invoke();
std::string_view event();
std::string_view drag_region();
std::string_view message();
// requestVideoFrameCallback for an engine that draws pages without compositing (the Linux backend
// without a GPU), whose own never calls back.
std::string_view video_frame_callbacks();

}  // namespace platform::detail::page_scripts
