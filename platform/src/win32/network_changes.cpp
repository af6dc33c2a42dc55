// The callback runs on a thread of the system's, so it only posts; CancelMibChangeNotify2 waits for a
// callback in progress before it returns, which is what makes the window's end safe.
#include "network_changes.hpp"

#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include "error_text.hpp"
#include "platform/log.hpp"

namespace platform::win32 {

struct NetworkChanges::Target {
  HWND window;
  UINT message;
};

namespace {

void WINAPI interface_changed(PVOID context, PMIB_IPINTERFACE_ROW, MIB_NOTIFICATION_TYPE type) {
  // An interface that went away brings no network back.
  if (type == MibInitialNotification || type == MibDeleteInstance || context == nullptr) return;
  const auto* target = static_cast<const NetworkChanges::Target*>(context);
  (void)PostMessageW(target->window, target->message, 0, 0);
}

}  // namespace

NetworkChanges::NetworkChanges(HWND window, UINT message) : target_(std::make_unique<Target>(Target{window, message})) {
  HANDLE handle = nullptr;
  const DWORD result = NotifyIpInterfaceChange(AF_UNSPEC, &interface_changed, target_.get(), FALSE, &handle);
  if (result != NO_ERROR) {
    log::warning("network changes are not followed: NotifyIpInterfaceChange: " + error_description(result));
    return;
  }
  handle_ = handle;
}

NetworkChanges::~NetworkChanges() {
  if (handle_ != nullptr) (void)CancelMibChangeNotify2(handle_);
}

}  // namespace platform::win32
