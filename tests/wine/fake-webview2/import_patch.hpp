// Points one of the executable's imports at a function of the stand-in, so that the stand-in can see
// (and play the system's side of) calls our program makes to Windows.
#pragma once

namespace fake_webview2 {

// The executable's import of `name` from `module` (for example "user32.dll") now calls `replacement`;
// gives the function it called before, or null when the executable does not import it.
void* patch_import(const char* module, const char* name, void* replacement);

}  // namespace fake_webview2
