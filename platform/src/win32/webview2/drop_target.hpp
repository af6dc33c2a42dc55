// The shell's OLE drop target, which replaces the web view's own on every child window of the host:
// file drags are taken (copy effect, reported as enter/over/drop/leave), every other drag is refused
// (no effect) and not reported.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <functional>
#include <vector>

#include "../com_ptr.hpp"
#include "backend.hpp"

namespace platform::win32 {

using DropReport = std::function<void(const detail::DragDropEvent& event)>;

class DropTargets {
 public:
  // `client` is the window whose client coordinates the reports use (the host). From then on, every
  // window this process creates under the host gets our target too, however it was created.
  DropTargets(HWND client, DropReport report);
  DropTargets(const DropTargets&) = delete;
  DropTargets& operator=(const DropTargets&) = delete;
  ~DropTargets();

  // On every child window of the host: RevokeDragDrop, then RegisterDragDrop with our target. A
  // window that cannot take it is skipped: one of another process (the runtime's browser process owns
  // its windows, and OLE registers a drop target only for the window's own process), or one where a
  // step fails. Nothing here is fatal.
  void replace_on_children();
  // Revokes ours again (before the windows are destroyed) and stops following new windows.
  void revoke();

 private:
  static void CALLBACK window_created(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object, LONG child,
                                      DWORD thread, DWORD time);
  void replace_on(HWND window);

  HWND client_;
  ComPtr<IDropTarget> target_;
  std::vector<HWND> registered_;
  HWINEVENTHOOK hook_ = nullptr;
};

}  // namespace platform::win32
