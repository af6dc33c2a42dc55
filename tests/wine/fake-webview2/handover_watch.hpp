// What the stand-in sees of the single-instance guard's handover window in its host process, when a
// test names the window (TALVENOR_FAKE_WEBVIEW2_HANDOVER_CLASS and _TITLE): its class and window
// facts, logged once as {"observation":"HandoverWindow", ...} when the environment is created, and
// every WM_COPYDATA it receives afterwards with what our window procedure answered and the state of
// the host's top-level window before and after, as {"observation":"LaunchMessage", ...}.
#pragma once

#include <windows.h>

namespace fake_webview2 {

void watch_handover_window();

// The top-level window the last controller was created in: the one whose state launch messages
// are reported with.
void remember_host_top_level(HWND window);

}  // namespace fake_webview2
