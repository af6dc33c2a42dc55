// Turning Windows error codes (Win32 codes and HRESULTs) into the system's printable description.
#pragma once

#include <windows.h>

#include <string>

namespace platform::win32 {

// The system's description of `code` (FormatMessageW), without the trailing line break; a generic text
// naming the code in hexadecimal when the system has none.
std::string error_description(DWORD code);

// "<code>: <description>", the form used where the operating system's error is reported in full.
std::string error_with_code(DWORD code);

}  // namespace platform::win32
