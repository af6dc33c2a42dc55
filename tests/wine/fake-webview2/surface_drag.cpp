// The surface's OLE side: its own drop target, and a drag from "another program" run through
// DoDragDrop with a data object that logs what is asked of it.
#include <ole2.h>
#include <shlobj.h>

#include "call_log.hpp"
#include "com_object.hpp"
#include "surface.hpp"
#include "win32/wide_string.hpp"

namespace fake_webview2 {
namespace {

JsonObject describe_format(const FORMATETC* format) {
  JsonObject fields;
  if (format == nullptr) return fields;
  fields.add("cfFormat", static_cast<int>(format->cfFormat))
      .add("dwAspect", static_cast<long>(format->dwAspect))
      .add("lindex", static_cast<long>(format->lindex))
      .add("tymed", static_cast<long>(format->tymed));
  return fields;
}

// Refuses whatever is dragged over it: each call is logged and, where there is an effect to fill
// in, answered with DROPEFFECT_NONE. The data object is not touched, so a GetData line in the log
// comes from some other target.
class StandInDropTarget final : public ComObject<IDropTarget> {
 public:
  StandInDropTarget() : ComObject("StandInDropTarget", {IID_IUnknown, IID_IDropTarget}) {}
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override { return seen("DragEnter", effect); }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override { return seen("DragOver", effect); }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return seen("DragLeave", nullptr); }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override { return seen("Drop", effect); }

 private:
  HRESULT seen(std::string_view call, DWORD* effect) {
    JsonObject line = observation("StandInDropTarget");
    line.add("call", call);
    write_line(line);
    if (effect != nullptr) *effect = DROPEFFECT_NONE;
    return S_OK;
  }
};

// The dragged data: a file list (CF_HDROP in global memory, a fresh copy for every GetData, freed by
// whoever gets it) or a Unicode text.
class DataObject final : public ComObject<IDataObject> {
 public:
  DataObject(bool files, std::wstring payload)
      : ComObject("DragDataObject", {IID_IUnknown, IID_IDataObject}), files_(files), payload_(std::move(payload)) {}

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    JsonObject line = observation("DragDataObject.GetData");
    line.add("format", describe_format(format));
    const HRESULT result = answer(format, medium);
    line.add_hresult("hr", result);
    write_line(line);
    return result;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  // Compares the clipboard format alone. GetData also checks the medium and the aspect, so S_OK
  // here does not promise that a later GetData succeeds.
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    return format != nullptr && format->cfFormat == own_format() ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out != nullptr) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC** out) override {
    if (out != nullptr) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  CLIPFORMAT own_format() const { return files_ ? CF_HDROP : CF_UNICODETEXT; }

  // The order of the tests decides which error a request gets: a wrong format is reported before a
  // wrong medium, and that before a wrong aspect. The medium is written only after everything has
  // succeeded.
  HRESULT answer(FORMATETC* format, STGMEDIUM* medium) {
    if (format == nullptr || medium == nullptr) return E_INVALIDARG;
    if (format->cfFormat != own_format()) return DV_E_FORMATETC;
    if ((format->tymed & TYMED_HGLOBAL) == 0) return DV_E_TYMED;
    if (format->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    std::wstring text = payload_;
    std::size_t header = 0;
    // The names arrive separated by line feeds and must leave separated by null characters, with
    // one more null closing the list. For a.txt and b.txt the 11 characters grow to 13, which is
    // 26 bytes after the 20 bytes of DROPFILES, 46 in all.
    if (files_) {
      for (wchar_t& c : text) {
        if (c == L'\n') c = L'\0';
      }
      text.push_back(L'\0');  // the list ends with an empty name
      header = sizeof(DROPFILES);
    }
    text.push_back(L'\0');
    const std::size_t size = header + text.size() * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (memory == nullptr) return E_OUTOFMEMORY;
    auto* bytes = static_cast<char*>(GlobalLock(memory));
    if (files_) {
      auto* drop = reinterpret_cast<DROPFILES*>(bytes);
      // pFiles is the distance in bytes from the start of the block to the first name, and fWide
      // marks the names as UTF-16. The other fields stay zero through GMEM_ZEROINIT.
      drop->pFiles = sizeof(DROPFILES);
      drop->fWide = TRUE;
    }
    CopyMemory(bytes + header, text.data(), text.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    // A null pUnkForRelease makes the receiver the owner, so that ReleaseStgMedium frees the
    // block.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }

  bool files_;
  std::wstring payload_;
};

// Holds the button for a few rounds of the drag loop, then lets go.
class DropSource final : public ComObject<IDropSource> {
 public:
  DropSource() : ComObject("DragDropSource", {IID_IUnknown, IID_IDropSource}) {}
  // The real button state is ignored. The first three calls keep the drag going and the fourth
  // drops, while Escape cancels at once without counting as a round.
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD) override {
    if (escape) return DRAGDROP_S_CANCEL;
    return ++rounds_ < 4 ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override {
    effects_.push_back(effect);
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }
  const std::vector<DWORD>& effects() const { return effects_; }

 private:
  int rounds_ = 0;
  std::vector<DWORD> effects_;
};

}  // namespace

// On success the reference from creation moves to target, beside the one OLE holds for the window.
// On failure target is left as it was, null for a new surface, and revoke_own_drop_target then has
// nothing to do. The thread must have called OleInitialize.
void register_own_drop_target(HWND window, IUnknown*& target) {
  auto* own = new StandInDropTarget();
  const HRESULT result = RegisterDragDrop(window, own);
  JsonObject line = observation("StandInDropTargetRegistered");
  line.add_hresult("hr", result);
  write_line(line);
  if (FAILED(result)) {
    own->Release();
    return;
  }
  target = own;
}

void revoke_own_drop_target(HWND window, IUnknown*& target) {
  if (target == nullptr) return;
  // Removes whichever target is registered on the window at this moment, even one that has
  // replaced ours. Our own reference is separate and is released next.
  RevokeDragDrop(window);
  target->Release();
  target = nullptr;
}

// Blocks until the drag loop ends. A missing window, such as the later one before
// add_later_window, yields only the window field set to false.
JsonObject Surface::drag(bool files, const std::wstring& payload, DragPlace place) {
  JsonObject result;
  browser_.take_drops();
  const HWND over = place == DragPlace::browser ? browser_.window() : place == DragPlace::later ? later_ : window_;
  if (over == nullptr) {
    result.add_bool("window", FALSE);
    return result;
  }
  RECT rect{};
  GetWindowRect(over, &rect);
  const POINT middle{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  // DoDragDrop finds its target by the cursor position, so the cursor has to be in place first.
  // For a window from 100,50 to 900,650 that is 500,350.
  SetCursorPos(middle.x, middle.y);
  DWORD owner = 0;
  // Another window may cover the chosen spot, so the log says whose window really lies there. If
  // there is none, owner stays 0 and the answer is "another".
  GetWindowThreadProcessId(WindowFromPoint(middle), &owner);
  result.add("window_under_cursor_process", owner == GetCurrentProcessId() ? "ours" : "another");
  auto* data = new DataObject(files, payload);
  auto* source = new DropSource();
  // Offered: copy and move, as a file manager does for files and a text editor for a selected text.
  const DWORD offered = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  DWORD effect = DROPEFFECT_NONE;
  const HRESULT outcome = DoDragDrop(data, source, offered, &effect);
  result.add_hresult("hr", outcome).add("offered", static_cast<long>(offered)).add("effect", static_cast<long>(effect));
  // A text editor that sees its text dropped with the move effect deletes it from its document: the
  // drop target took it. What the "editor" holds afterwards tells whether the text was lost.
  if (!files) {
    // Both conditions are needed. A drop that ends with copy, or a cancelled drag, leaves the text
    // with its source.
    const bool moved = outcome == DRAGDROP_S_DROP && (effect & DROPEFFECT_MOVE) != 0;
    result.add("source_deleted_text", moved).add("source_text", moved ? L"" : payload.c_str());
  }
  JsonObject feedback;
  // Read before the source is released below, since the list belongs to it. The index serves as
  // the name, so the order of the feedback can be recovered.
  for (std::size_t i = 0; i < source->effects().size(); ++i) feedback.add(std::to_string(i), static_cast<long>(source->effects()[i]));
  result.add("feedback_effects", feedback);
  data->Release();
  source->Release();
  return result;
}

}  // namespace fake_webview2
