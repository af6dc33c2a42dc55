// The question asked when the page has stopped responding: a task dialog titled as the program, owned
// by the game window, that offers to wait or to reload; the program can take it away again when the
// page answers by itself.
#pragma once

#include <windows.h>

#include <memory>

namespace platform::win32 {

class UnresponsivePageDialog {
 public:
  enum class Answer {
    wait,      // "Wait", Esc or the close box
    reload,    // "Reload"
    withdrawn  // taken away by withdraw(), or its owner went away
  };

  UnresponsivePageDialog();
  ~UnresponsivePageDialog();
  UnresponsivePageDialog(const UnresponsivePageDialog&) = delete;
  UnresponsivePageDialog& operator=(const UnresponsivePageDialog&) = delete;

  // Shows the dialog over `owner` and runs its modal loop until it is answered or withdrawn: the
  // thread's other windows, timers and posted work go on meanwhile, and may destroy the owner.
  Answer ask(HWND owner);
  // From inside that loop: ends the question without an answer. Nothing when it is not shown.
  void withdraw();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace platform::win32
