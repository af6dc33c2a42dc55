// Windows' network-change notification as our process registers it: the executable's imports of
// NotifyIpInterfaceChange and CancelMibChangeNotify2 (iphlpapi.dll) are pointed at the stand-in, which
// passes them on and keeps each registration, so that a test can play a change of the network
// (`network_change`), which Wine's own notification does not report.
#pragma once

namespace fake_webview2 {

// Once per process, at the first environment creation; logs {"observation":"NetworkWatch",...}.
void watch_network_notifications();

}  // namespace fake_webview2
