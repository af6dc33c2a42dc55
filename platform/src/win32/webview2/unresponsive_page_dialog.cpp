// The task dialog needs Common Controls 6, which the executable's manifest binds. Its texts are the
// ones both backends ask with.
#include "unresponsive_page_dialog.hpp"

#include <commctrl.h>

#include <string>

#include "../wide_string.hpp"
#include "recovery/unresponsive_page.hpp"

namespace platform::win32 {
namespace {

constexpr int wait_id = 100;
constexpr int reload_id = 101;

std::wstring wide(std::string_view text) { return to_wide(std::string(text)); }

}  // namespace

struct UnresponsivePageDialog::State {
  HWND window = nullptr;   // while shown
  bool withdrawn = false;  // withdraw() was called while it was shown
};

UnresponsivePageDialog::UnresponsivePageDialog() : state_(std::make_shared<State>()) {}

UnresponsivePageDialog::~UnresponsivePageDialog() { withdraw(); }

void UnresponsivePageDialog::withdraw() {
  if (state_->window == nullptr) return;
  state_->withdrawn = true;
  // Ends the dialog's loop as its close box does; the loop returns once it is back in control.
  PostMessageW(state_->window, WM_CLOSE, 0, 0);
}

UnresponsivePageDialog::Answer UnresponsivePageDialog::ask(HWND owner) {
  namespace texts = detail::unresponsive_page;
  // Titled as the game's window, the program's name, so that the player sees whose question it is.
  std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(owner)) + 1, L'\0');
  title.resize(static_cast<std::size_t>(GetWindowTextW(owner, title.data(), static_cast<int>(title.size()))));
  const std::wstring heading = wide(texts::heading);
  const std::wstring explanation = wide(texts::explanation);
  const std::wstring wait = wide(texts::wait_button);
  const std::wstring reload = wide(texts::reload_button);
  const TASKDIALOG_BUTTON buttons[] = {{wait_id, wait.c_str()}, {reload_id, reload.c_str()}};

  // The state outlives this object if the dialog's loop ends up destroying it.
  const std::shared_ptr<State> state = state_;
  state->withdrawn = false;
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.pszWindowTitle = title.c_str();
  config.pszMainIcon = TD_WARNING_ICON;
  config.pszMainInstruction = heading.c_str();
  config.pszContent = explanation.c_str();
  config.cButtons = static_cast<UINT>(sizeof buttons / sizeof buttons[0]);
  config.pButtons = buttons;
  config.nDefaultButton = wait_id;
  config.lpCallbackData = reinterpret_cast<LONG_PTR>(state.get());
  config.pfCallback = [](HWND window, UINT notification, WPARAM, LPARAM, LONG_PTR data) -> HRESULT {
    auto* shown = reinterpret_cast<State*>(data);
    if (notification == TDN_CREATED) {
      shown->window = window;
    } else if (notification == TDN_DESTROYED) {
      shown->window = nullptr;
    }
    return S_OK;
  };
  int pressed = 0;
  const HRESULT result = TaskDialogIndirect(&config, &pressed, nullptr, nullptr);
  state->window = nullptr;
  if (FAILED(result) || state->withdrawn || (owner != nullptr && IsWindow(owner) == FALSE)) return Answer::withdrawn;
  return pressed == reload_id ? Answer::reload : Answer::wait;
}

}  // namespace platform::win32
