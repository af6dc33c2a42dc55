// Downloads on WebKitGTK: every download a page starts is saved without asking the user, in the
// user's download folder under the name the server suggests, never over an existing file.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "backend.hpp"

namespace platform::gtk {

// Handles the downloads of every web view of `web_context`.
void connect_downloads(WebKitWebContext* web_context);

// The downloads of `view` are offered to `events` (which outlive the view) before they start.
void attach_download_handler(WebKitWebView* view, detail::WindowEvents& events);

// The user's download folder: $XDG_DOWNLOAD_DIR when it is set to an absolute path, else the
// folder the user's xdg-user-dirs configuration names, else ~/Downloads.
std::string download_folder();

}  // namespace platform::gtk
