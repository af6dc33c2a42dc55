// The page's script dialogs (alert, confirm, prompt, and the question of a page that asks before it is
// left), shown by us and owned by the game window, because the runtime's own dialogs cannot be answered
// by the host: with them on, a page that asks before leaving would hold the orderly close on the
// runtime's "Leave site?" dialog. Each dialog is titled as the game window, names the page's origin and
// shows the page's text.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace platform::win32 {

enum class ScriptDialogKind { alert, confirm, prompt, leave_page };

struct ScriptDialogRequest {
  ScriptDialogKind kind = ScriptDialogKind::alert;
  std::string origin;        // of the document that opened it
  std::wstring message;      // the page's text
  std::wstring default_text; // a prompt's text field at first
};

struct ScriptDialogAnswer {
  bool accepted = false;   // OK, or Leave
  std::wstring text;       // a prompt's text field when accepted
};

// Shows the dialog over `owner` and runs its modal loop until the player answers (Esc and the close
// box answer Cancel, or Stay). The thread's other windows and posted work go on meanwhile; nothing
// of the caller may be assumed alive when it returns.
ScriptDialogAnswer ask_script_dialog(HWND owner, const ScriptDialogRequest& request);

}  // namespace platform::win32
