// Alert, confirm and the leave question are task dialogs (Common Controls 6, bound by the executable's
// manifest); a prompt needs a text field, which a task dialog has not, so it is a small dialog of ours
// made from a template in memory.
#include "script_dialogs.hpp"

#include <commctrl.h>

#include <vector>

#include "../wide_string.hpp"

namespace platform::win32 {
namespace {

// Puts a page's question to the player in a modal dialog and returns whether it was accepted, with
// the typed text for a prompt. A prompt is laid out word by word as a template, and its dialog
// procedure writes the text into a state object on the asking function's stack; the other kinds
// fill in one task dialog configuration. Whatever is not the accepting button, a failure to show
// the dialog included, comes back as not accepted with empty text.
constexpr wchar_t says[] = L" says";
constexpr wchar_t leave_heading[] = L"Leave site?";
constexpr wchar_t leave_explanation[] = L"Changes that you made may not be saved.";
constexpr wchar_t leave_button[] = L"Leave";
constexpr wchar_t stay_button[] = L"Stay";
// Kept clear of IDOK (1) and IDCANCEL (2), since Esc and the close box report IDCANCEL beside
// these custom buttons too.
constexpr int leave_id = 100;
constexpr int stay_id = 101;

std::wstring window_title(HWND window) {
  // One character more than the length, for the terminator GetWindowTextW writes; the resize then
  // cuts to the count it returns. "Game" gives a buffer of 5 and a title of 4, an untitled window
  // an empty string.
  std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  title.resize(static_cast<std::size_t>(GetWindowTextW(window, title.data(), static_cast<int>(title.size()))));
  return title;
}

ScriptDialogAnswer ask_with_task_dialog(HWND owner, const ScriptDialogRequest& request) {
  const std::wstring title = window_title(owner);
  const std::wstring origin = to_wide(request.origin);
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  // Cancellation has to be allowed explicitly, as an alert and the leave question have no Cancel
  // button to enable Esc and the close box. Links are not enabled, so link markup in the page's
  // message shows as plain text.
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.pszWindowTitle = title.c_str();
  // Declared outside the branches because the configuration holds only pointers to the characters,
  // which must last until TaskDialogIndirect returns.
  std::wstring heading;
  std::wstring content;
  const TASKDIALOG_BUTTON leave_buttons[] = {{leave_id, leave_button}, {stay_id, stay_button}};
  if (request.kind == ScriptDialogKind::leave_page) {
    heading = leave_heading;
    content = origin + L"\n\n" + leave_explanation;
    config.pButtons = leave_buttons;
    config.cButtons = 2;
    config.nDefaultButton = stay_id;
  } else {
    heading = origin + says;
    content = request.message;
    config.dwCommonButtons =
        request.kind == ScriptDialogKind::confirm ? TDCBF_OK_BUTTON | TDCBF_CANCEL_BUTTON : TDCBF_OK_BUTTON;
    config.nDefaultButton = IDOK;
  }
  config.pszMainInstruction = heading.c_str();
  config.pszContent = content.c_str();
  int pressed = 0;
  if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) return {};
  const bool accepted = request.kind == ScriptDialogKind::leave_page ? pressed == leave_id : pressed == IDOK;
  return {accepted, {}};
}

// A DLGTEMPLATE and its items, each item DWORD-aligned, as DialogBoxIndirectParamW reads them.
class DialogTemplate {
 public:
  // `items` must equal the number of add_item calls that follow, as that many are read. DS_SETFONT
  // is what makes a point size and a typeface expected after the title.
  DialogTemplate(const std::wstring& title, short width, short height, WORD items) {
    add_dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER);
    add_dword(0);
    words_.push_back(items);
    add_rect(0, 0, width, height);
    words_.push_back(0);  // no menu
    words_.push_back(0);  // the standard dialog class
    add_text(title);
    words_.push_back(9);
    add_text(L"Segoe UI");
  }
  void add_item(DWORD style, short x, short y, short width, short height, WORD id, WORD class_atom,
                const std::wstring& text) {
    // An even count of words puts the item on a DWORD boundary. With the title "Game" the header
    // takes 26 words and needs no padding; with "Games" it takes 27 and one zero is added.
    if (words_.size() % 2 != 0) words_.push_back(0);
    add_dword(style | WS_CHILD | WS_VISIBLE);
    add_dword(0);
    add_rect(x, y, width, height);
    words_.push_back(id);
    words_.push_back(0xFFFF);
    words_.push_back(class_atom);
    add_text(text);
    words_.push_back(0);  // no creation data
  }
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void add_dword(DWORD value) {
    words_.push_back(LOWORD(value));
    words_.push_back(HIWORD(value));
  }
  void add_rect(short x, short y, short width, short height) {
    for (short value : {x, y, width, height}) words_.push_back(static_cast<WORD>(value));
  }
  void add_text(const std::wstring& text) {
    words_.insert(words_.end(), text.begin(), text.end());
    words_.push_back(0);
  }
  std::vector<WORD> words_;
};

constexpr WORD button_class = 0x0080;
constexpr WORD edit_class = 0x0081;
constexpr WORD static_class = 0x0082;
constexpr WORD text_field_id = 200;

struct PromptState {
  const ScriptDialogRequest* request;
  std::wstring text;
};

INT_PTR CALLBACK prompt_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    // WM_COMMAND does not carry the pointer, so it is kept with the dialog; until this has run,
    // the slot reads as null.
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    const auto* state = reinterpret_cast<const PromptState*>(lparam);
    SetDlgItemTextW(dialog, text_field_id, state->request->default_text.c_str());
    SendDlgItemMessageW(dialog, text_field_id, EM_SETSEL, 0, -1);
    SetFocus(GetDlgItem(dialog, text_field_id));
    return FALSE;  // the focus is set
  }
  if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    auto* state = reinterpret_cast<PromptState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (LOWORD(wparam) == IDOK && state != nullptr) {
      const HWND field = GetDlgItem(dialog, text_field_id);
      std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(field)) + 1, L'\0');
      text.resize(static_cast<std::size_t>(GetWindowTextW(field, text.data(), static_cast<int>(text.size()))));
      state->text = std::move(text);
    }
    EndDialog(dialog, LOWORD(wparam));
    return TRUE;
  }
  return FALSE;
}

ScriptDialogAnswer ask_with_text_field(HWND owner, const ScriptDialogRequest& request) {
  DialogTemplate form(window_title(owner), 260, 112, 5);
  form.add_item(SS_LEFT, 10, 8, 240, 12, static_cast<WORD>(-1), static_class, to_wide(request.origin) + says);
  // SS_NOPREFIX keeps an ampersand in the page's text visible instead of making it a mnemonic's
  // underline.
  form.add_item(SS_LEFT | SS_NOPREFIX, 10, 24, 240, 36, static_cast<WORD>(-1), static_class, request.message);
  form.add_item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 10, 64, 240, 14, text_field_id, edit_class, L"");
  form.add_item(BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 88, 50, 16, IDOK, button_class, L"OK");
  form.add_item(BS_PUSHBUTTON | WS_TABSTOP, 200, 88, 50, 16, IDCANCEL, button_class, L"Cancel");
  PromptState state{&request, {}};
  const INT_PTR pressed = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), form.get(), owner, prompt_procedure,
                                                  reinterpret_cast<LPARAM>(&state));
  // Cancel and a dialog that could not be created (0 or -1) both end here; text typed before a
  // Cancel is dropped.
  if (pressed != IDOK) return {};
  return {true, std::move(state.text)};
}

}  // namespace

ScriptDialogAnswer ask_script_dialog(HWND owner, const ScriptDialogRequest& request) {
  if (request.kind == ScriptDialogKind::prompt) return ask_with_text_field(owner, request);
  return ask_with_task_dialog(owner, request);
}

}  // namespace platform::win32
