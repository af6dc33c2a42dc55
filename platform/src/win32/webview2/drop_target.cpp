// The file list of a drag is asked for once, at drag enter: the file-drop format (15) as a global
// memory handle, content aspect, all indexes. Its answer decides for the whole drag.
#include "drop_target.hpp"

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "../error_text.hpp"
#include "../wide_string.hpp"
#include "com_object.hpp"
#include "platform/log.hpp"

namespace platform::win32 {
namespace {

constexpr GUID drop_target_iid = {0x00000122, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// IDropTarget with its identifier, for ComObject's QueryInterface.
struct DropTargetInterface : IDropTarget {
  static constexpr GUID iid = drop_target_iid;
};

FORMATETC file_list_format() {
  FORMATETC format{};
  format.cfFormat = CF_HDROP;
  format.ptd = nullptr;
  format.dwAspect = DVASPECT_CONTENT;
  format.lindex = -1;
  format.tymed = TYMED_HGLOBAL;
  return format;
}

// The dragged files, or none when the data holds no file list. The list is released as the drop
// handle it is (DragFinish) unless its provider asked to release it itself.
std::optional<std::vector<std::string>> file_paths(IDataObject* data) {
  if (data == nullptr) return std::nullopt;
  FORMATETC format = file_list_format();
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&format, &medium))) return std::nullopt;
  if (medium.tymed != TYMED_HGLOBAL || medium.hGlobal == nullptr) {
    ReleaseStgMedium(&medium);
    return std::nullopt;
  }
  std::vector<std::string> paths;
  const HDROP drop = static_cast<HDROP>(medium.hGlobal);
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT index = 0; index < count; ++index) {
    const UINT length = DragQueryFileW(drop, index, nullptr, 0);
    std::wstring path(static_cast<std::size_t>(length) + 1, L'\0');
    path.resize(DragQueryFileW(drop, index, path.data(), length + 1));
    paths.push_back(from_wide(path));
  }
  if (medium.pUnkForRelease == nullptr) {
    DragFinish(drop);
  } else {
    ReleaseStgMedium(&medium);
  }
  return paths;
}

class DropTarget final : public ComObject<DropTargetInterface> {
 public:
  DropTarget(HWND client, DropReport report) : client_(client), report_(std::move(report)) {}

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
    std::optional<std::vector<std::string>> paths = file_paths(data);
    file_drag_ = paths.has_value();
    if (!file_drag_) return refuse(effect);
    report(detail::DragDropEvent::Kind::enter, std::move(*paths), point);
    if (effect != nullptr) *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL point, DWORD* effect) override {
    if (!file_drag_) return refuse(effect);
    report(detail::DragDropEvent::Kind::over, {}, point);
    if (effect != nullptr) *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    if (!file_drag_) return S_OK;
    file_drag_ = false;
    report(detail::DragDropEvent::Kind::leave, {}, std::nullopt);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
    if (!file_drag_) return refuse(effect);
    file_drag_ = false;
    report(detail::DragDropEvent::Kind::drop, file_paths(data).value_or(std::vector<std::string>{}), point);
    if (effect != nullptr) *effect = DROPEFFECT_COPY;
    return S_OK;
  }

 private:
  // Not a file drag: no effect at all. An effect left as offered would accept the drop, and a source
  // that offered the move (a text editor) would then delete what it thinks we took.
  static HRESULT refuse(DWORD* effect) {
    if (effect != nullptr) *effect = DROPEFFECT_NONE;
    return S_OK;
  }

  void report(detail::DragDropEvent::Kind kind, std::vector<std::string> paths, std::optional<POINTL> screen) {
    detail::DragDropEvent event;
    event.kind = kind;
    event.paths = std::move(paths);
    if (screen) {
      POINT point{screen->x, screen->y};
      ScreenToClient(client_, &point);
      event.x = point.x;
      event.y = point.y;
    }
    report_(event);
  }

  HWND client_;
  DropReport report_;
  bool file_drag_ = false;
};

std::string window_text(HWND window) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", static_cast<void*>(window));
  return text;
}

}  // namespace

DropTargets::DropTargets(HWND client, DropReport report)
    : client_(client), target_(ComPtr<IDropTarget>::adopt(new DropTarget(client, std::move(report)))) {}

DropTargets::~DropTargets() { revoke(); }

void DropTargets::register_on(HWND window) {
  if (!IsWindow(window) || std::find(registered_.begin(), registered_.end(), window) != registered_.end()) return;
  const HRESULT result = RegisterDragDrop(window, target_.get());
  if (result == DRAGDROP_E_ALREADYREGISTERED) {
    log::debug("drop target: window " + window_text(window) + " keeps the drop target registered there");
    return;
  }
  if (FAILED(result)) {
    log::debug("drop target: window " + window_text(window) + " refused ours: " +
               error_description(static_cast<DWORD>(result)));
    return;
  }
  registered_.push_back(window);
}

void DropTargets::revoke() {
  for (HWND window : registered_) {
    if (IsWindow(window)) (void)RevokeDragDrop(window);
  }
  registered_.clear();
}

}  // namespace platform::win32
