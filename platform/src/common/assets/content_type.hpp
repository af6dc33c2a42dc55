// Content types of served assets: recognised from the bytes' leading signature, else from the
// extension of the requested path.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform::detail {

// The type of a file format recognised by its leading bytes (images, audio, video, archives, fonts,
// documents, executables, HTML by a leading tag); empty when none is.
std::string_view sniff_content_type(std::span<const std::uint8_t> bytes);

// The type for the text after the last "." of `path` (all of it without a "."); "text/html" for any
// extension the table does not name.
std::string_view extension_content_type(std::string_view path);

// Sniffing first (unless the path ends with ".svg"; a sniffed "text/plain" does not count), then
// the extension.
std::string content_type(std::span<const std::uint8_t> bytes, std::string_view path);

}  // namespace platform::detail
