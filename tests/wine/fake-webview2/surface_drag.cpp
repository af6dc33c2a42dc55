// The hosting window's OLE side: the runtime's drop target, a drag from "another program" and a drag
// the page starts itself, both run through DoDragDrop with a data object that logs what is asked of it.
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

// Whether the drag in progress is one the page started (page_drag), for the log and the effect its drop
// zone answers.
bool page_drag_in_progress = false;

// The runtime's drop target on its windows. While AllowExternalDrop is FALSE it blocks every drag, the
// page's own drags included (WebView2Feedback #4830, a Microsoft engineer on setting it false: it "will
// block any drag", "by design"): no effect, and the page hears nothing of the drag. While it is TRUE,
// the documented default, every drag goes to the page's scripts as the HTML drag events; the stand-in
// runs no script and plays a page whose drop zone takes what comes to it: the move where the page's
// own drag offers one (an item moved within the page), a copy from outside.
class StandInDropTarget final : public ComObject<IDropTarget> {
 public:
  StandInDropTarget(const char* window, const BOOL* allow_external_drop)
      : ComObject("StandInDropTarget", {IID_IUnknown, IID_IDropTarget}), window_(window), allow_(allow_external_drop) {}
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    from_page_ = page_drag_in_progress;
    return seen("DragEnter", effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override { return seen("DragOver", effect); }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return seen("DragLeave", nullptr); }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override { return seen("Drop", effect); }

 private:
  HRESULT seen(std::string_view call, DWORD* effect) {
    const bool page_takes = *allow_ != FALSE;
    JsonObject line = observation("StandInDropTarget");
    line.add("call", call).add("window", window_).add_bool("from_inside_page", from_page_ ? TRUE : FALSE)
        .add_bool("allow_external_drop", *allow_).add("to_page_scripts", page_takes);
    if (effect != nullptr) {
      const DWORD wanted = from_page_ && (*effect & DROPEFFECT_MOVE) != 0 ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
      *effect = page_takes ? (*effect & wanted) : DROPEFFECT_NONE;
      line.add("effect", static_cast<long>(*effect));
    }
    if (call == "Drop") line.add("page_received_drop", page_takes && effect != nullptr && *effect != DROPEFFECT_NONE);
    write_line(line);
    return S_OK;
  }

  const char* window_;
  const BOOL* allow_;
  bool from_page_ = false;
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

// Holds the button for a few rounds of the drag loop, then lets go; a drag with a second point moves
// the cursor there half way through, as a hand does.
class DropSource final : public ComObject<IDropSource> {
 public:
  DropSource() : ComObject("DragDropSource", {IID_IUnknown, IID_IDropSource}) {}
  explicit DropSource(POINT to) : DropSource() {
    to_ = to;
    moves_ = true;
  }
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD) override {
    if (escape) return DRAGDROP_S_CANCEL;
    ++rounds_;
    if (moves_ && rounds_ == 3) SetCursorPos(to_.x, to_.y);
    return rounds_ < (moves_ ? 8 : 4) ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override {
    effects_.push_back(effect);
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }
  const std::vector<DWORD>& effects() const { return effects_; }

 private:
  int rounds_ = 0;
  bool moves_ = false;
  POINT to_{};
  std::vector<DWORD> effects_;
};

POINT middle_of(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

const char* process_at(POINT point) {
  DWORD owner = 0;
  GetWindowThreadProcessId(WindowFromPoint(point), &owner);
  return owner == GetCurrentProcessId() ? "ours" : "another";
}

}  // namespace

void register_own_drop_target(HWND window, const char* name, const BOOL* allow_external_drop, IUnknown*& target) {
  auto* own = new StandInDropTarget(name, allow_external_drop);
  const HRESULT result = RegisterDragDrop(window, own);
  JsonObject line = observation("StandInDropTargetRegistered");
  line.add("window", name).add_hresult("hr", result);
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

namespace {

JsonObject run_drag(bool files, const std::wstring& payload, POINT from, const POINT* to, bool from_page) {
  JsonObject result;
  SetCursorPos(from.x, from.y);
  result.add("window_under_cursor_process", process_at(to != nullptr ? *to : from));
  auto* data = new DataObject(files, payload);
  auto* source = to != nullptr ? new DropSource(*to) : new DropSource();
  // Offered: copy and move, as a file manager does for files, a text editor for a selected text and
  // the page for an element it drags.
  const DWORD offered = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  DWORD effect = DROPEFFECT_NONE;
  const HRESULT outcome = DoDragDrop(data, source, offered, &effect);
  result.add_hresult("hr", outcome).add("offered", static_cast<long>(offered)).add("effect", static_cast<long>(effect));
  // A text editor that sees its text dropped with the move effect deletes it from its document: the
  // drop target took it. What the "editor" holds afterwards tells whether the text was lost.
  if (!files && !from_page) {
    const bool moved = outcome == DRAGDROP_S_DROP && (effect & DROPEFFECT_MOVE) != 0;
    result.add("source_deleted_text", moved).add("source_text", moved ? L"" : payload.c_str());
  }
  JsonObject feedback;
  for (std::size_t i = 0; i < source->effects().size(); ++i) feedback.add(std::to_string(i), static_cast<long>(source->effects()[i]));
  result.add("feedback_effects", feedback);
  data->Release();
  source->Release();
  return result;
}

}  // namespace

HWND Surface::window_at(DragPlace place) const {
  switch (place) {
    case DragPlace::browser:
      return browser_.window();
    case DragPlace::later:
      return later_;
    case DragPlace::page:
      break;
  }
  return window_;
}

JsonObject Surface::drag(bool files, const std::wstring& payload, DragPlace place) {
  const HWND over = window_at(place);
  if (over == nullptr) {
    JsonObject result;
    result.add_bool("window", FALSE);
    return result;
  }
  return drag_from_another_program(files, payload, middle_of(over));
}

JsonObject drag_from_another_program(bool files, const std::wstring& payload, POINT point) {
  return run_drag(files, payload, point, nullptr, false);
}

JsonObject Surface::page_drag(const std::wstring& text, DragPlace place) {
  const HWND over = window_at(place);
  if (window_ == nullptr || over == nullptr) {
    JsonObject result;
    result.add_bool("window", FALSE);
    return result;
  }
  RECT page{};
  GetWindowRect(window_, &page);
  // An element left of the middle, clear of the browser process's window and the later one.
  const POINT from{page.left + (page.right - page.left) / 4, (page.top + page.bottom) / 2};
  POINT to = middle_of(over);
  if (place == DragPlace::page) to.x = page.left + (page.right - page.left) * 3 / 4;
  page_drag_in_progress = true;
  JsonObject result = run_drag(false, text, from, &to, true);
  page_drag_in_progress = false;
  return result;
}


}  // namespace fake_webview2
