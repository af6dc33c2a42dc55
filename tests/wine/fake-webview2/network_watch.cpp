/*
 * Takes over the program's calls to register and cancel IP interface notifications, and plays the
 * change itself on request. The two replacements keep a list of registrations that
 * report_network_change() walks on a thread of its own. One lock guards the list and is held
 * through those callbacks, so a cancel from another thread waits for them.
 * watch_network_notifications() has to run before the program registers, or the registration goes
 * past the list.
 */
#include "network_watch.hpp"

#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "call_log.hpp"
#include "host_window.hpp"
#include "import_patch.hpp"

namespace fake_webview2 {
namespace {

// The handle is what a cancel looks up, the family picks the row a callback gets, and the
// registering thread serves the log alone.
struct Registration {
  PIPINTERFACE_CHANGE_CALLBACK callback;
  PVOID context;
  ADDRESS_FAMILY family;
  HANDLE handle;
  DWORD registering_thread;
};

// The thread a callback runs on now (0: none). CancelMibChangeNotify2 from that very thread waits for
// its own callback to return: Windows documents that it deadlocks, and so does the stand-in.
std::atomic<DWORD> callback_thread{0};

// Held while a callback runs: CancelMibChangeNotify2 returns only once no callback of the registration
// is running, as Windows documents.
std::mutex& registrations_lock() {
  static std::mutex lock;
  return lock;
}
std::vector<Registration>& registrations() {
  static std::vector<Registration> list;
  return list;
}

DWORD WINAPI watched_notify_ip_interface_change(ADDRESS_FAMILY family, PIPINTERFACE_CHANGE_CALLBACK callback,
                                                PVOID context, BOOLEAN initial_notification, HANDLE* handle) {
  // Handles are made-up numbers, never dereferenced: the first is 0x4E04, the next 0x4E08. The
  // counter changes under the lock.
  static ULONG_PTR next_handle = 0x4E00;
  JsonObject line = observation("NotifyIpInterfaceChange");
  line.add("family", static_cast<int>(family)).add("initial_notification", initial_notification != FALSE);
  DWORD result = NO_ERROR;
  if (callback == nullptr || handle == nullptr) {
    result = ERROR_INVALID_PARAMETER;
  } else {
    std::lock_guard<std::mutex> held(registrations_lock());
    *handle = reinterpret_cast<HANDLE>(next_handle += 4);
    registrations().push_back({callback, context, family, *handle, GetCurrentThreadId()});
  }
  line.add("result", static_cast<std::uint64_t>(result));
  write_line(line);
  if (result == NO_ERROR && initial_notification != FALSE) {
    // Runs after the lock is released and is joined, so the initial callback has returned before
    // the caller gets its result. It receives no row.
    std::thread([callback, context] { callback(context, nullptr, MibInitialNotification); }).join();
  }
  return result;
}

DWORD WINAPI watched_cancel_mib_change_notify2(HANDLE handle) {
  // Tested before the lock is taken: the callback's thread already holds that mutex, and locking
  // it again would be undefined behaviour instead of the documented, logged deadlock.
  if (callback_thread.load() == GetCurrentThreadId()) {
    JsonObject line = observation("CancelMibChangeNotify2");
    line.add("from_callback_thread", true).add("deadlocked", true);
    write_line(line);
    for (;;) Sleep(INFINITE);
  }
  bool known = false;
  bool same_thread = false;
  {
    // Waits here while callbacks run. Once the entry is erased under the lock, no later change can
    // reach it; cancelling the same handle again gives ERROR_INVALID_HANDLE.
    std::lock_guard<std::mutex> held(registrations_lock());
    std::vector<Registration>& list = registrations();
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->handle != handle) continue;
      same_thread = it->registering_thread == GetCurrentThreadId();
      list.erase(it);
      known = true;
      break;
    }
  }
  JsonObject line = observation("CancelMibChangeNotify2");
  line.add("known", known).add("from_callback_thread", false).add("same_thread_as_registration", same_thread);
  line.add("result", static_cast<std::uint64_t>(known ? NO_ERROR : ERROR_INVALID_HANDLE));
  // A callback that ran until now may have posted to our window: is it still there?
  line.add("observed_host_alive", last_host_window() != nullptr && IsWindow(last_host_window()) != FALSE);
  write_line(line);
  return known ? NO_ERROR : ERROR_INVALID_HANDLE;
}

}  // namespace

// Patches once in the process; later calls return without a log line. A false in the line means
// that patch_import gave null for that function.
void watch_network_notifications() {
  static bool patched = false;
  if (patched) return;
  patched = true;
  const bool notify = patch_import("iphlpapi.dll", "NotifyIpInterfaceChange",
                                   reinterpret_cast<void*>(&watched_notify_ip_interface_change)) != nullptr;
  const bool cancel = patch_import("iphlpapi.dll", "CancelMibChangeNotify2",
                                   reinterpret_cast<void*>(&watched_cancel_mib_change_notify2)) != nullptr;
  JsonObject line = observation("NetworkWatch");
  line.add("NotifyIpInterfaceChange_imported", notify).add("CancelMibChangeNotify2_imported", cancel);
  write_line(line);
}

int report_network_change() {
  int called = 0;
  std::thread([&called] {
    // Held until the thread ends, so callback_thread is set and cleared within it and names a
    // thread only while callbacks may run.
    std::lock_guard<std::mutex> held(registrations_lock());
    callback_thread = GetCurrentThreadId();
    for (const Registration& registration : registrations()) {
      // The row lives for one call, so a callback must copy what it wants to keep. A registration
      // for AF_UNSPEC gets an IPv4 row, since a row describes one family.
      MIB_IPINTERFACE_ROW row{};
      row.Family = registration.family == AF_UNSPEC ? static_cast<ADDRESS_FAMILY>(AF_INET) : registration.family;
      row.InterfaceIndex = 1;
      row.Connected = TRUE;
      registration.callback(registration.context, &row, MibParameterNotification);
      ++called;
    }
    callback_thread = 0;
  }).join();
  return called;
}

}  // namespace fake_webview2
