// The task dialog of the fatal failures the user sees: titled "Error", with the error icon, the given
// content and an OK button, owned by no window; Esc and the close box close it as OK does.
#pragma once

#include <windows.h>
#include <commctrl.h>

namespace platform::win32 {

// Waits until the user closes it. `on_notification` (or none) gets the dialog's notifications;
// `hyperlinks` lets the content hold <A href="...">...</A> links.
void show_error_dialog(const wchar_t* content, bool hyperlinks, PFTASKDIALOGCALLBACK on_notification);

}  // namespace platform::win32
