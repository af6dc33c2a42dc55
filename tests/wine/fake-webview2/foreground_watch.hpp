// What the stand-in sees of our process's calls that take the foreground, when a test asks for it
// (TALVENOR_FAKE_WEBVIEW2_WATCH_FOREGROUND=1): the executable's imports of SetForegroundWindow and
// SendInput are pointed at the stand-in, which logs each call as {"observation":"SetForegroundWindow"}
// or {"observation":"SendInput"} and passes it on. With the value "refuse", SetForegroundWindow is
// refused (returns 0) unless SendInput was called since the last refusal: Windows' rule that only
// the process that received the last input may take the foreground, for a process that has none;
// ShowWindow's SW_SHOW and SW_SHOWNORMAL then show without activating, as Windows does for such a
// process.
#pragma once

namespace fake_webview2 {

void watch_foreground_calls();

}  // namespace fake_webview2
