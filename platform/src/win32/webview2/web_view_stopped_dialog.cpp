/*
 * Picks one of two fixed texts for the shared error dialog, by whether the web view kept stopping
 * or could not be started again.
 */
#include "web_view_stopped_dialog.hpp"

#include "error_dialog.hpp"

namespace platform::win32 {
namespace {

constexpr wchar_t keeps_stopping_content[] =
    L"The web view keeps stopping.\n"
    L"\n"
    L"The program has to close. Start it again to go on.";

constexpr wchar_t not_started_content[] =
    L"The web view stopped and could not be started again.\n"
    L"\n"
    L"The program has to close. Start it again to go on.";

}  // namespace

void show_web_view_stopped_dialog(bool keeps_stopping) {
  // Neither text holds a link, so no notification callback is passed.
  show_error_dialog(keeps_stopping ? keeps_stopping_content : not_started_content, false, nullptr);
}

}  // namespace platform::win32
