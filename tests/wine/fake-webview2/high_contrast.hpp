// Windows' high-contrast mode for the program the stand-in is loaded into. Wine has none (its
// SPI_GETHIGHCONTRAST always reports the mode off), so when TALVENOR_FAKE_WEBVIEW2_HIGH_CONTRAST is
// "1" the stand-in answers that one query of the program itself: it points the program's import of
// SystemParametersInfoW at a function that reports high contrast on and passes everything else on.
#pragma once

namespace fake_webview2 {

// Once per process; logs {"observation":"HighContrast","emulated":…} when the variable asks for it.
void emulate_high_contrast_when_asked();

}  // namespace fake_webview2
