#include "network_watch.hpp"

#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <mutex>
#include <thread>
#include <vector>

#include "call_log.hpp"
#include "import_patch.hpp"
#include "page_commands.hpp"

namespace fake_webview2 {
namespace {

using NotifyFunction = NETIO_STATUS(WINAPI*)(ADDRESS_FAMILY, PIPINTERFACE_CHANGE_CALLBACK, PVOID, BOOLEAN, HANDLE*);
using CancelFunction = NETIO_STATUS(WINAPI*)(HANDLE);

struct Registration {
  HANDLE handle;
  PIPINTERFACE_CHANGE_CALLBACK callback;
  void* context;
  ADDRESS_FAMILY family;
};

NotifyFunction real_notify = nullptr;
CancelFunction real_cancel = nullptr;
bool watching = false;
std::mutex registrations_mutex;
std::vector<Registration> registrations;

NETIO_STATUS WINAPI watched_notify(ADDRESS_FAMILY family, PIPINTERFACE_CHANGE_CALLBACK callback, PVOID context,
                                   BOOLEAN initial, HANDLE* handle) {
  const NETIO_STATUS status = real_notify(family, callback, context, initial, handle);
  JsonObject line = observation("NotifyIpInterfaceChange");
  line.add("Family", static_cast<int>(family)).add("InitialNotification", initial != FALSE);
  line.add("returned", static_cast<std::uint64_t>(status));
  write_line(line);
  if (status == NO_ERROR && handle != nullptr) {
    std::lock_guard lock(registrations_mutex);
    registrations.push_back({*handle, callback, context, family});
  }
  return status;
}

// As the system's: once it has returned, no callback of that registration runs or will run.
NETIO_STATUS WINAPI watched_cancel(HANDLE handle) {
  {
    std::lock_guard lock(registrations_mutex);
    std::erase_if(registrations, [handle](const Registration& r) { return r.handle == handle; });
  }
  const NETIO_STATUS status = real_cancel(handle);
  JsonObject line = observation("CancelMibChangeNotify2");
  line.add("returned", static_cast<std::uint64_t>(status));
  write_line(line);
  return status;
}

}  // namespace

void watch_network_notifications() {
  if (watching) return;
  watching = true;
  real_notify = reinterpret_cast<NotifyFunction>(
      patch_import("iphlpapi.dll", "NotifyIpInterfaceChange", reinterpret_cast<void*>(&watched_notify)));
  real_cancel = reinterpret_cast<CancelFunction>(
      patch_import("iphlpapi.dll", "CancelMibChangeNotify2", reinterpret_cast<void*>(&watched_cancel)));
  JsonObject line = observation("NetworkWatch");
  line.add("NotifyIpInterfaceChange_imported", real_notify != nullptr)
      .add("CancelMibChangeNotify2_imported", real_cancel != nullptr);
  write_line(line);
}

// network_change: an interface's parameters changed (a network came or went); every registered
// callback runs on a thread of the system's, not on ours, as Windows calls it. Answered once all have
// returned.
void PageCommands::network_change(const Command& command) {
  std::vector<Registration> now;
  {
    std::lock_guard lock(registrations_mutex);
    now = registrations;
  }
  for (const Registration& registration : now) {
    std::thread([registration] {
      MIB_IPINTERFACE_ROW row{};
      row.Family = registration.family == AF_UNSPEC ? static_cast<ADDRESS_FAMILY>(AF_INET) : registration.family;
      registration.callback(registration.context, &row, MibParameterNotification);
    }).join();
  }
  JsonObject line = answer_line("network_change", command);
  line.add("notified", static_cast<int>(now.size()));
  finish(line);
}

}  // namespace fake_webview2
