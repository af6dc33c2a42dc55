// What the user sees when the web view's browser process has ended and the web view cannot be brought
// back: an error task dialog, before the program ends.
#pragma once

namespace platform::win32 {

// Shows the dialog and returns once the user has closed it. `keeps_stopping`: the browser process
// ended again and again; otherwise the web view could not be made again after it ended.
void show_web_view_stopped_dialog(bool keeps_stopping);

}  // namespace platform::win32
