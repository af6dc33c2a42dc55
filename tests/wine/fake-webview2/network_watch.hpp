// Windows' notification of IP interface changes as our program asks for it: Wine 8 accepts
// NotifyIpInterfaceChange but never calls back, so the stand-in takes the executable's imports of it
// and of CancelMibChangeNotify2 and plays the system's side, calling our callback from a thread of its
// own on the test's `network_change`, as Windows does from its thread pool.
#pragma once

namespace fake_webview2 {

void watch_network_notifications();

// Calls every registered callback once (MibParameterNotification) from another thread and returns
// once they have returned; gives their number.
int report_network_change();

}  // namespace fake_webview2
