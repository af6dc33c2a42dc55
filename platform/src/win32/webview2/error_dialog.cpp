// The task dialog needs Common Controls 6, which the executable's manifest binds.
#include "error_dialog.hpp"

namespace platform::win32 {

void show_error_dialog(const wchar_t* content, bool hyperlinks, PFTASKDIALOGCALLBACK on_notification) {
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = nullptr;
  // With OK as the only button, Esc and the close box work only through the cancellation flag.
  // Without the hyperlink flag, <A> markup in the content is shown as plain text.
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | (hyperlinks ? TDF_ENABLE_HYPERLINKS : 0);
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = L"Error";
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszMainInstruction = nullptr;
  config.pszContent = content;
  config.pfCallback = on_notification;
  (void)TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
}

}  // namespace platform::win32
