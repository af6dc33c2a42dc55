/*
 * Carries a navigation from the request to NavigationCompleted, logging its steps and raising the
 * host's events. started() gives it an id and posts it to the calling thread; leave_asked() may
 * then wait for an answer, start() raises NavigationStarting and sets a timer, and commit()
 * changes the shown document and ends in complete(). Handlers run inside these steps and may close
 * the web view, so the shared flag open_ is tested again after an event when more work follows.
 * latest_id_ and in_flight_ decide which of several overlapping navigations may commit.
 */
#include "navigations.hpp"

#include <cwchar>

#include "call_log.hpp"
#include "event_args.hpp"
#include "page_commands.hpp"
#include "post_to_thread.hpp"

namespace fake_webview2 {
namespace {

using namespace webview2;

// From NavigationStarting to the commit: long enough that a script given meanwhile is answered by the
// new document before the old one's pagehide and unload have run, as the documentation allows.
constexpr unsigned commit_delay_ms = 150;

constexpr wchar_t leave_dialog_class[] = L"StandInLeaveSiteDialog";
constexpr wchar_t leave_dialog_title[] = L"Leave site?";
constexpr int leave_button = 1;
constexpr int stay_button = 2;

// Read anew at each call, unlike the two settings below. GetEnvironmentVariableW gives 0 for an
// unset variable and the needed size when the buffer is too small, so a value of 2048 characters
// or more counts as no address.
std::wstring held_address() {
  wchar_t value[2048];
  const DWORD length = GetEnvironmentVariableW(L"TALVENOR_FAKE_WEBVIEW2_HOLD_NAVIGATION", value, 2048);
  return length > 0 && length < 2048 ? std::wstring(value, length) : std::wstring();
}

// A value of "12" gives a failure with status 12 and HTTP status 0. Text that is no number still
// sets a failure, with status 0, because wcstol returns 0 for it; an unset, empty or overlong
// value means success.
NavigationOutcome outcome_from_environment() {
  wchar_t value[16];
  const DWORD length = GetEnvironmentVariableW(L"TALVENOR_FAKE_WEBVIEW2_FAIL_NAVIGATIONS", value, 16);
  if (length == 0 || length >= 16) return {};
  return {static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(std::wcstol(value, nullptr, 10)), 0};
}

// The environment is read at the first call, whichever function makes it. set_navigation_outcome()
// comes through here too, so its value replaces the one from the environment and stays.
NavigationOutcome& outcome() {
  static NavigationOutcome value = outcome_from_environment();
  return value;
}

// Exactly "1" turns asking on: "10" has length 2 and "0" is another character, so both leave it
// off.
bool& asking() {
  static bool value = [] {
    wchar_t text[4];
    const DWORD length = GetEnvironmentVariableW(L"TALVENOR_FAKE_WEBVIEW2_ASK_BEFORE_LEAVING", text, 4);
    return length == 1 && text[0] == L'1';
  }();
  return value;
}

// Finds the module that contains this code from the address of one of its functions, so the window
// class belongs to it even when it is not the executable. The reference count is left unchanged,
// so no FreeLibrary is due.
HINSTANCE this_module() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&outcome), &module);
  return module;
}

// The user data points to leave_dialog_answer_ only between open_leave_dialog() and
// close_leave_dialog(); messages sent while the window is being created or destroyed find null
// there and take the default path.
LRESULT CALLBACK leave_dialog_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* answer = reinterpret_cast<std::function<void(bool)>*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_COMMAND && answer != nullptr && (LOWORD(wparam) == leave_button || LOWORD(wparam) == stay_button)) {
    (*answer)(LOWORD(wparam) == leave_button);
    return 0;
  }
  // Closing the window counts as staying. The answer itself destroys the window, so the message
  // must not reach DefWindowProcW, which would destroy it too.
  if (message == WM_CLOSE) {
    if (answer != nullptr) (*answer)(false);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// A class that is already registered under this name counts as success, since the dialog can be
// created from it just the same.
bool register_leave_dialog_class() {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = leave_dialog_procedure;
  cls.hInstance = this_module();
  cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  cls.lpszClassName = leave_dialog_class;
  return RegisterClassExW(&cls) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

std::string title_of(HWND window) {
  wchar_t title[256] = L"";
  if (window != nullptr) GetWindowTextW(window, title, 256);
  std::string utf8;
  // With length -1 the size includes the terminating null: "Leave site?" gives 12, and the string
  // is resized to 11. A size of 1 is an empty title and 0 a failure; both give an empty string.
  const int size = WideCharToMultiByte(CP_UTF8, 0, title, -1, nullptr, 0, nullptr, nullptr);
  if (size > 1) {
    utf8.resize(static_cast<std::size_t>(size - 1));
    WideCharToMultiByte(CP_UTF8, 0, title, -1, utf8.data(), size, nullptr, nullptr);
  }
  return utf8;
}

}  // namespace

// Counts from 1, so the 0 that latest_id_ starts with matches no navigation.
UINT64 next_navigation_id() {
  static UINT64 last = 0;
  return ++last;
}

void set_navigation_outcome(NavigationOutcome value) { outcome() = value; }
NavigationOutcome navigation_outcome() { return outcome(); }
void set_pages_ask_before_leaving(bool ask) { asking() = ask; }
bool pages_ask_before_leaving() { return asking(); }

// The sender and the registry are held by reference and must outlive this object. The surface is
// held weakly: once it is gone, the lifecycle lines report "hidden".
Navigations::Navigations(ICoreWebView2& sender, EventRegistry& events, std::weak_ptr<Surface> surface,
                         std::function<bool()> default_dialogs)
    : sender_(sender), events_(events), surface_(std::move(surface)), default_dialogs_(std::move(default_dialogs)) {}

// Posted steps and timers capture this object's address; closed() clears the flag they test before
// they use it.
Navigations::~Navigations() { closed(); }

std::wstring Navigations::script_document() const { return starting_ ? *starting_ : shown_; }

// Can run twice, as after an explicit close followed by the destructor: the second time there is
// no dialog left to log. The flag goes first, so that steps still queued do nothing when their
// turn comes.
void Navigations::closed() {
  *open_ = false;
  starting_.reset();
  in_flight_.reset();
  if (leave_dialog_ != nullptr) {
    JsonObject line = observation("ScriptDialogClosed");
    line.add("kind", "beforeunload").add("by", "runtime").add("answer", "none: the web view was closed");
    write_line(line);
  }
  close_leave_dialog();
  dialog_open_ = false;
  after_dialog_.clear();  // a page closed under its dialog answers no script any more
}

void Navigations::started(const std::wstring& to, bool from_text, unsigned commit_after_ms) {
  // A held navigation takes no id and leaves latest_id_ alone, so one already on its way can still
  // commit. Documents given as text are not held.
  if (!from_text && !held_address().empty() && to == held_address()) {
    JsonObject line = observation("NavigationHeld");
    line.add("uri", to.c_str());
    write_line(line);
    return;
  }
  // Never inside the call: the runtime goes on with a navigation after the call returned.
  const Pending navigation{to, from_text, next_navigation_id(), commit_after_ms};
  // Set at the request, not at the start, so that an older navigation whose timer fires in between
  // can see that it was replaced.
  latest_id_ = navigation.id;
  // The copy keeps the flag alive after this object is destroyed, so the posted step can test it
  // without touching freed memory.
  const std::shared_ptr<bool> open = open_;
  post_to_calling_thread([this, open, navigation] {
    if (*open) leave_asked(navigation);
  });
}

// The leaving document's beforeunload runs before NavigationStarting. A page that asks to stay is
// answered by the player in the runtime's own dialog, or, with the default dialogs off, by the host's
// ScriptDialogOpening handler (Accept: leave; no Accept: stay), whose deferral the page waits for.
void Navigations::leave_asked(const Pending& navigation) {
  // The initial empty document has no page to ask, and a page whose dialog is already open is not
  // asked a second time.
  if (!committed_once_ || dialog_open_) return start(navigation);
  // beforeunload is logged in either case; about:blank and the error page just never ask to stay.
  const bool asks = pages_ask_before_leaving() && shown_ != L"about:blank" && !error_page_;
  JsonObject line = observation("PageLifecycle");
  line.add("event", "beforeunload").add("address", shown_.c_str()).add("asks_to_stay", asks);
  const std::shared_ptr<Surface> surface = surface_.lock();
  line.add("visibilityState", surface ? surface->visibility_state() : "hidden");
  write_line(line);
  if (!asks) return start(navigation);
  // Set before the dialog or the event, so that a script given from within the host's handler
  // already waits.
  dialog_open_ = true;
  if (default_dialogs_ && default_dialogs_()) return open_leave_dialog(navigation);

  const auto args = ComPtr<ScriptDialogOpeningArgs>::adopt(
      new ScriptDialogOpeningArgs(shown_, COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD, L"", L""));
  const std::shared_ptr<bool> open = open_;
  // The callback is stored in the args themselves. A ComPtr captured there would make them hold a
  // reference to themselves, and they would never be freed.
  ScriptDialogOpeningArgs* raw = args.get();
  args->on_deferral_complete = [this, open, raw, navigation] {
    if (*open) left(navigation, raw->accepted, "ScriptDialogOpening deferral");
  };
  const int handlers = raise<ICoreWebView2ScriptDialogOpeningEventHandler>(
      events_, "ScriptDialogOpening", "ICoreWebView2ScriptDialogOpeningEventHandler", sender_, args.get());
  JsonObject raised = observation("ScriptDialogOpeningRaised");
  raised.add("kind", "beforeunload").add("handlers", handlers).add("deferred", args->deferred);
  write_line(raised);
  if (!*open_) return;
  // With a deferral taken, the navigation waits here and on_deferral_complete goes on with it;
  // otherwise the answer is what the handler left when it returned.
  if (!args->deferred) left(navigation, args->accepted, "ScriptDialogOpening");
}

void Navigations::left(const Pending& navigation, bool leave, const char* answered_by) {
  JsonObject line = observation("BeforeUnloadAnswered");
  line.add("address", shown_.c_str()).add("answer", leave ? "leave" : "stay").add("by", answered_by);
  write_line(line);
  // The waiting scripts run before start() sets starting_, so they still see the old document,
  // even when the answer is to leave.
  unblock();
  // Staying keeps the document; the navigation never starts, so nothing more is raised for it.
  if (leave) start(navigation);
}

void Navigations::unblock() {
  // Cleared first and the list moved out, so that work which calls when_unblocked() again runs at
  // once instead of changing the list being walked. The work runs in the order it was given.
  dialog_open_ = false;
  std::vector<std::function<void()>> waiting = std::move(after_dialog_);
  after_dialog_.clear();
  for (const auto& work : waiting) work();
}

void Navigations::when_unblocked(std::function<void()> work) {
  if (!dialog_open_) return work();
  after_dialog_.push_back(std::move(work));
}

void Navigations::start(const Pending& navigation) {
  const auto args = ComPtr<NavigationStartingArgs>::adopt(new NavigationStartingArgs(navigation.to, navigation.id));
  raise<ICoreWebView2NavigationStartingEventHandler>(events_, "NavigationStarting",
                                                     "ICoreWebView2NavigationStartingEventHandler", sender_, args.get());
  if (!*open_) return;
  // Cancelled: the document shown stays, and the navigation ends as cancelled.
  if (args->cancel != FALSE) return complete(navigation.to, navigation.id, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0);
  // A navigation still on its way is replaced: Starting(1), Starting(2), Completed(1), then the rest of
  // the second.
  if (in_flight_ && in_flight_->id != navigation.id) {
    // Copied because in_flight_ is overwritten next. The new state is in place before the old
    // navigation completes, so a handler of that completion which asks for script_document() gets
    // the new address.
    const Pending replaced = *in_flight_;
    in_flight_ = navigation;
    starting_ = navigation.to;
    complete(replaced.to, replaced.id, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0);
    if (!*open_) return;
  }
  in_flight_ = navigation;
  starting_ = navigation.to;
  const std::shared_ptr<bool> open = open_;
  // A value of 0 means the usual 150 ms; 3000 would commit three seconds after NavigationStarting.
  // If the timer cannot be set, the commit follows at once, so the navigation still ends.
  const unsigned delay_ms = navigation.commit_after_ms != 0 ? navigation.commit_after_ms : commit_delay_ms;
  if (!run_later_on_calling_thread(delay_ms, [this, open, navigation] {
        if (*open) commit(navigation);
      })) {
    commit(navigation);
  }
}

void Navigations::commit(const Pending& navigation) {
  // A newer navigation replaced this one before it committed (and completed it then), or a newer one
  // was asked for and has not started yet: this one ends as replaced.
  if (!in_flight_ || in_flight_->id != navigation.id) return;
  // Say navigation 1 is in flight and 2 has been requested but is still queued: latest_id_ is 2,
  // so when the timer of 1 fires, 1 completes as cancelled and the shown document stays.
  if (navigation.id != latest_id_) {
    in_flight_.reset();
    starting_.reset();
    return complete(navigation.to, navigation.id, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0);
  }
  in_flight_.reset();
  starting_.reset();
  // These lines carry the address being left, so they must be written before shown_ changes.
  if (committed_once_) {
    const std::shared_ptr<Surface> surface = surface_.lock();
    for (const char* event : {"pagehide", "unload"}) {
      JsonObject line = observation("PageLifecycle");
      line.add("event", event).add("address", shown_.c_str());
      line.add("visibilityState", surface ? surface->visibility_state() : "hidden");
      write_line(line);
    }
  }
  // A document given as text and the empty document need no network.
  const bool offline = navigation.from_text || navigation.to == L"about:blank";
  // Read at the commit, so an outcome set while the navigation was pending applies to it.
  const NavigationOutcome result = offline ? NavigationOutcome{} : outcome();
  // A failed navigation shows the runtime's error page (or the server's) in place of the document.
  shown_ = navigation.to;
  committed_once_ = true;
  error_page_ = result.failure.has_value();
  JsonObject line = observation(result.failure ? "NavigationFailed" : "NavigationCommitted");
  line.add("uri", navigation.to.c_str()).add("navigation_id", static_cast<std::uint64_t>(navigation.id));
  if (result.failure) line.add("web_error_status", static_cast<int>(*result.failure));
  write_line(line);
  // An outcome with HTTP status 503 completes with is_success false and 503; a failure without an
  // HTTP answer gives 0, a success from the network 200, and an offline document 0.
  const int http_status = offline ? 0 : (result.failure ? result.http_status : 200);
  complete(navigation.to, navigation.id, !result.failure.has_value(), result.failure.value_or(COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN),
           http_status);
}

void Navigations::complete(const std::wstring& uri, UINT64 id, bool success, COREWEBVIEW2_WEB_ERROR_STATUS status,
                           int http_status) {
  JsonObject line = observation("NavigationCompleted");
  line.add("uri", uri.c_str()).add("navigation_id", static_cast<std::uint64_t>(id)).add("is_success", success);
  line.add("web_error_status", static_cast<int>(status)).add("http_status", http_status);
  write_line(line);
  const auto args = ComPtr<NavigationCompletedArgs>::adopt(new NavigationCompletedArgs(success, status, id, http_status));
  raise<ICoreWebView2NavigationCompletedEventHandler>(events_, "NavigationCompleted",
                                                      "ICoreWebView2NavigationCompletedEventHandler", sender_, args.get());
}

// The browser's dialog, a window owned by the host's top-level window, with Leave and Cancel; the
// navigation waits for the player.
void Navigations::open_leave_dialog(const Pending& navigation) {
  static const bool registered = register_leave_dialog_class();
  const std::shared_ptr<Surface> surface = surface_.lock();
  // The surface's window may be a child, while an owner has to be a top-level window, hence the
  // root ancestor.
  const HWND owner = surface && surface->window() != nullptr ? GetAncestor(surface->window(), GA_ROOT) : nullptr;
  const std::shared_ptr<bool> open = open_;
  leave_dialog_answer_ = [this, open, navigation](bool leave) {
    if (!*open) return;
    // Closed before left() raises further events: a handler that closes the web view then finds no
    // dialog, and closed() logs no second ScriptDialogClosed.
    close_leave_dialog();
    JsonObject line = observation("ScriptDialogClosed");
    line.add("kind", "beforeunload").add("by", "runtime").add("answer", leave ? "leave" : "stay");
    write_line(line);
    left(navigation, leave, "the runtime's dialog");
  };
  if (registered) {
    leave_dialog_ = CreateWindowExW(WS_EX_DLGMODALFRAME, leave_dialog_class, leave_dialog_title,
                                    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 200, 200, 360, 150, owner,
                                    nullptr, this_module(), nullptr);
  }
  if (leave_dialog_ != nullptr) {
    // Points at the member, not at a copy, so it stays valid as long as this object does;
    // close_leave_dialog() takes it out again.
    SetWindowLongPtrW(leave_dialog_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&leave_dialog_answer_));
    CreateWindowExW(0, L"STATIC", L"Changes that you made may not be saved.", WS_CHILD | WS_VISIBLE, 16, 16, 320, 20,
                    leave_dialog_, nullptr, this_module(), nullptr);
    // For a child window the menu argument is its control id, which comes back in the low word of
    // WM_COMMAND.
    CreateWindowExW(0, L"BUTTON", L"Leave", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 150, 70, 80, 26, leave_dialog_,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(leave_button)), this_module(), nullptr);
    CreateWindowExW(0, L"BUTTON", L"Cancel", WS_CHILD | WS_VISIBLE, 240, 70, 80, 26, leave_dialog_,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(stay_button)), this_module(), nullptr);
  }
  JsonObject line = observation("ScriptDialogShown");
  line.add("kind", "beforeunload").add("by", "runtime").add("title", "Leave site?");
  line.add("owner_title", title_of(owner)).add("owned_by_top_level", owner != nullptr && GetWindow(leave_dialog_, GW_OWNER) == owner);
  line.add("window_created", leave_dialog_ != nullptr);
  write_line(line);
}

void Navigations::close_leave_dialog() {
  if (leave_dialog_ == nullptr) return;
  const HWND dialog = leave_dialog_;
  // Forgotten and unhooked before DestroyWindow, which sends messages to the dialog procedure
  // while it runs; a nested call then returns at once.
  leave_dialog_ = nullptr;
  SetWindowLongPtrW(dialog, GWLP_USERDATA, 0);
  DestroyWindow(dialog);
}

bool Navigations::answer_leave_dialog(bool leave) {
  if (leave_dialog_ == nullptr || !leave_dialog_answer_) return false;
  // The copy keeps the callable and its captures alive while it runs, even if the handlers it sets
  // off replace the member or destroy this object.
  const std::function<void(bool)> answer = leave_dialog_answer_;
  answer(leave);
  return true;
}

}  // namespace fake_webview2
