// Names of the interface identifiers the stand-in knows, so the log says which interface our side
// asked for in QueryInterface ("ICoreWebView2_13") instead of a bare GUID.
#pragma once

#include <windows.h>

#include <string>

namespace fake_webview2 {

// The interface's name, or the identifier in registry form ("{76ECEACB-...}") when it is unknown.
std::string interface_name(REFIID iid);

}  // namespace fake_webview2
