// What the user sees when no WebView2 runtime is installed: an error task dialog with a link to
// Microsoft's download page.
#pragma once

namespace platform::win32 {

// Shows the dialog and returns once the user has closed it.
void show_runtime_missing_dialog();

}  // namespace platform::win32
