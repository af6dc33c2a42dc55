// The shell's OLE drop target on our own windows around the web view (the host child and the
// top-level window): file drags are taken (copy effect, reported as enter/over/drop/leave), every other
// drag is refused (no effect) and not reported. The runtime's windows keep their own drop target.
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

  // Registers ours on `window`, one of our own, unless a drop target is registered there already: that
  // one stays. Never on the runtime's windows: their drop target hands the page the drags that start
  // inside it, and a drop target of ours in its place would refuse them. Nothing here is fatal.
  void register_on(HWND window);
  // Revokes ours again (before the windows are destroyed).
  void revoke();

 private:
  HWND client_;
  ComPtr<IDropTarget> target_;
  std::vector<HWND> registered_;
};

}  // namespace platform::win32
