// The folder where the web view keeps the pages' cookies, storage and cache: the user's local
// application-data folder joined with the application identifier, the same on every run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace platform::win32 {

// The folder, created with its missing parents when it does not exist; nullopt (after an error-level
// diagnostic) when the local application-data folder cannot be read, so that WebView2 picks its own.
// An error when the folder cannot be created.
Result<std::optional<std::wstring>> prepare_user_data_folder(std::string_view identifier);

}  // namespace platform::win32
