// Whether apps are to be drawn dark: the user's Windows setting for apps, overruled by high contrast.
#pragma once

namespace platform::win32 {

// True when the user chose the dark theme for apps (AppsUseLightTheme is 0) and high contrast is off.
bool apps_use_dark_theme();

}  // namespace platform::win32
