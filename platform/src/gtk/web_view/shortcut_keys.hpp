// The browser's shortcut keys that the web view offers on Windows too: F5 and Ctrl+R reload, Ctrl+F5,
// Shift+F5 and Ctrl+Shift+R reload without the cache, Alt+Left and Alt+Right (and the keyboard's Back
// and Forward keys) go back and forward, Ctrl+P prints. A key the page takes first stays the page's:
// only keys that the page left alone reach them. There are no zoom keys.
// Attached before the first load: part of it is a script in every document of the view.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace platform::gtk {

void attach_shortcut_keys(WebKitWebView* view);

// Whether `event` is one of the reload keys above, with or without the cache. A hung page never
// hands a key back, so its recovery looks at the keys before the page does.
bool is_reload_key(const GdkEventKey& event);

}  // namespace platform::gtk
