// What both backends give a closing window's page: the time its handlers may take to leave, and the
// empty document it leaves for, as a browser tab's page leaves when the tab is closed.
#pragma once

#include <chrono>

namespace platform::detail {

// From the start of the close to the empty document; a page that has not left by then is let go.
inline constexpr std::chrono::milliseconds page_leave_limit{2000};

inline constexpr char empty_document[] = "about:blank";
inline constexpr wchar_t empty_document_wide[] = L"about:blank";

}  // namespace platform::detail
