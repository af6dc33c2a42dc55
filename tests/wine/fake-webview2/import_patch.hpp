// Pointing one of the executable's imports at the stand-in, so that it sees what our side calls of the
// system (the foreground, network notifications) and can act as the system would.
#pragma once

namespace fake_webview2 {

// Points the executable's import of `name` from `module` (e.g. "user32.dll") at `replacement`; gives
// the old target, or nullptr when the executable does not import it by name.
void* patch_import(const char* module, const char* name, void* replacement);

}  // namespace fake_webview2
