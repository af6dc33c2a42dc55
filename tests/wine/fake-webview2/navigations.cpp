#include "navigations.hpp"

#include <windows.h>

#include "call_log.hpp"
#include "page_commands.hpp"
#include "post_to_thread.hpp"

namespace fake_webview2 {
namespace {

using namespace webview2;

std::wstring held_address() {
  wchar_t value[2048];
  const DWORD length = GetEnvironmentVariableW(L"TALVENOR_FAKE_WEBVIEW2_HOLD_NAVIGATION", value, 2048);
  return length > 0 && length < 2048 ? std::wstring(value, length) : std::wstring();
}

}  // namespace

Navigations::Navigations(std::weak_ptr<Surface> surface) : surface_(std::move(surface)) {}

Navigations::~Navigations() { closed(); }

void Navigations::started(const std::wstring& to) {
  if (!held_address().empty() && to == held_address()) {
    JsonObject line = observation("NavigationHeld");
    line.add("uri", to.c_str());
    write_line(line);
    return;
  }
  // Never inside Navigate: the runtime commits and completes a navigation after the call has returned.
  const std::shared_ptr<bool> open = open_;
  post_to_calling_thread([this, open, to] {
    if (*open) commit(to);
  });
}

void Navigations::commit(const std::wstring& to) {
  if (committed_once_) {
    const std::shared_ptr<Surface> surface = surface_.lock();
    for (const char* event : {"beforeunload", "pagehide", "unload"}) {
      JsonObject line = observation("PageLifecycle");
      line.add("event", event).add("address", shown_.c_str());
      line.add("visibilityState", surface ? surface->visibility_state() : "hidden");
      write_line(line);
    }
  }
  shown_ = to;
  committed_once_ = true;
  JsonObject line = observation("NavigationCommitted");
  line.add("uri", to.c_str());
  write_line(line);
}

}  // namespace fake_webview2
