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
  // `client` is the window whose client coordinates the reports use (the host).
  DropTargets(HWND client, DropReport report);
  DropTargets(const DropTargets&) = delete;
  DropTargets& operator=(const DropTargets&) = delete;
  ~DropTargets();

  // On every child window of the host: RevokeDragDrop, then RegisterDragDrop with our target. The
  // first registration that fails is returned.
  HRESULT replace_on_children();
  // Revokes ours again (before the windows are destroyed).
  void revoke();

 private:
  HWND client_;
  ComPtr<IDropTarget> target_;
  std::vector<HWND> registered_;
};

}  // namespace platform::win32
