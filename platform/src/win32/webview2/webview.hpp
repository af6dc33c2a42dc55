// One WebView2 web view in a host child window: created in the order WebView2 requires (environment,
// controller, web view), configured, given the page behaviour of the platform (event handlers, local
// schemes, initialisation scripts, drop target), and kept the size of the host's parent client area.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../com_apartment.hpp"
#include "../com_ptr.hpp"
#include "../network_changes.hpp"
#include "../unique_handle.hpp"
#include "backend.hpp"
#include "download_path.hpp"
#include "drop_target.hpp"
#include "failed_load_retry.hpp"
#include "frames.hpp"
#include "page_recovery.hpp"
#include "platform/result.hpp"
#include "recovery/recent_failures.hpp"
#include "webview2_abi.hpp"

namespace platform::win32 {

struct WebViewOptions {
  std::string address;                           // UTF-8, as the window was described
  std::optional<std::wstring> user_data_folder;  // none: WebView2's own default
  bool runtime_present = false;                  // probed once, when the event loop was created
  bool autoplay = true;                          // media may start without a user gesture
  std::string label;                             // the window's, named in its drop reports
  detail::WindowEvents* events = nullptr;        // outlives the web view
  // The page took (true) or left (false) full screen; the window covers its monitor meanwhile.
  std::function<void(bool)> full_screen_changed;
};

class WebView {
 public:
  // Creates the host child of `parent` filling its client area, and the web view in it, and starts
  // loading the address. Pumps the thread's messages while WebView2 works (not to be called from a
  // window procedure).
  static Result<std::unique_ptr<WebView>> create(HWND parent, const WebViewOptions& options, ComApartment& apartment);

  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;
  ~WebView();

  // The parent's client area is now `width` x `height` physical pixels.
  void resize(int width, int height);
  // The parent moved on the screen (WebView2 places its pop-ups relative to it).
  void parent_moved();
  // The Windows app theme changed: the page's preferred colour scheme follows it.
  void theme_changed();
  // Gives the page the keyboard focus: the runtime's window takes it only when told to, and only while
  // the page is visible; asked while it is hidden, the focus moves once it is shown again.
  void move_focus();
  // The page is shown (or hidden and throttled, as a background tab): the runtime is not told when
  // the top-level window is minimised or hidden, so the window says so.
  void set_visible(bool visible);
  // Lets the page leave as a closed tab's page does: hidden, then navigated to an empty document
  // (beforeunload answered "Leave" without a prompt, pagehide, unload). `left` runs from the message
  // loop once that navigation has completed or the limit of close/page_leave.hpp has passed; at once
  // when there is no page (a page that closed itself).
  void leave_page(std::function<void()> left);

 private:
  // The host's timer that ends the page's leave (at the limit, or at once from the loop).
  static constexpr UINT_PTR leave_timer_id = 1;
  WebView() = default;
  static LRESULT CALLBACK host_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // One making of the web view, from its environment to its navigation.
  struct Build {
    std::function<void(Status)> done;
  };
  void start_build(std::function<void(Status)> done);
  void finish_build(Status status);
  void continue_later(const std::weak_ptr<Build>& build, std::function<void()> step);
  void run_continuation();
  Status create_environment(const std::weak_ptr<Build>& build);
  Status create_controller(const std::weak_ptr<Build>& build);
  Status configure(const std::weak_ptr<Build>& build);
  void navigate(const std::weak_ptr<Build>& build);
  Status apply_settings();
  Status apply_colour_scheme();
  Status add_event_handlers();
  Status add_resource_filters();
  Status add_initialisation_scripts(const std::weak_ptr<Build>& build);
  void add_drop_target();
  void answer_resource_request(webview2::ICoreWebView2WebResourceRequestedEventArgs& args);
  void bridge_message(webview2::ICoreWebView2WebMessageReceivedEventArgs& args,
                      std::function<void(const std::wstring& script)> run_in_sender);
  void host_destroyed();
  void leave_navigation_starting(webview2::ICoreWebView2NavigationStartingEventArgs& args, const std::wstring& uri);
  void leave_navigation_completed(webview2::ICoreWebView2NavigationCompletedEventArgs& args);
  void top_level_message(webview2::ICoreWebView2WebMessageReceivedEventArgs& args);
  void answer_top_level_message();
  void script_dialog_opening(webview2::ICoreWebView2ScriptDialogOpeningEventArgs& args);
  void show_script_dialog();
  void continue_leave_from_loop();
  void page_left();
  void release_web_view();
  void browser_process_exited();
  void page_not_brought_back();
  void make_again_from_loop();
  void rebuild();
  [[noreturn]] void not_rebuilt();
  [[noreturn]] void keeps_stopping();

  std::string origin_;  // the web view's origin, fixed at creation from its address
  bool visible_ = true;         // what the controller was told; as a new one starts
  bool wanted_visible_ = true;  // what the window asks for
  bool focus_when_visible_ = false;  // the focus was asked for while the page was hidden
  std::function<void()> on_left_;  // set while the page leaves
  bool awaiting_leave_navigation_ = false;   // the empty document's navigation has not started yet
  std::optional<UINT64> leave_navigation_id_;  // once it has
  // The page's script dialogs, each shown from a host message of its own once the runtime's call
  // has returned; the runtime waits for each one's deferral.
  struct PendingScriptDialog {
    ComPtr<webview2::ICoreWebView2ScriptDialogOpeningEventArgs> args;
    ComPtr<webview2::ICoreWebView2Deferral> deferral;
    webview2::COREWEBVIEW2_SCRIPT_DIALOG_KIND kind;
    std::string origin;
    std::wstring message;
    std::wstring default_text;
  };
  std::deque<PendingScriptDialog> script_dialogs_;
  // Messages of the web view's own event, answered from a host message each, in their order, unless
  // a frame's own event claimed them meanwhile.
  struct TopLevelMessage {
    ComPtr<webview2::ICoreWebView2WebMessageReceivedEventArgs> args;
    bool frames_own = false;
  };
  std::deque<TopLevelMessage> top_level_messages_;
  WebViewOptions options_;      // as created: a new web view after a failure is made the same way
  WindowHandle host_;
  ComPtr<webview2::ICoreWebView2Environment> environment_;
  ComPtr<webview2::ICoreWebView2Controller> controller_;
  ComPtr<webview2::ICoreWebView2> webview_;
  std::vector<std::function<void()>> unregister_;  // one per event handler added
  std::unique_ptr<DropTargets> drop_targets_;        // on the host, with the web view
  std::unique_ptr<DropTargets> window_drop_target_;  // on the top-level window, as long as this object
  std::unique_ptr<FrameBridges> frames_;
  DownloadPaths download_paths_;
  std::shared_ptr<Build> build_;  // while one is in progress; its completions hold it weakly
  std::deque<std::function<void()>> continuations_;  // its next steps, one host message each
  bool failure_posted_ = false;   // a rebuild (or the end) is on its way as our own message
  std::string not_rebuilt_reason_;
  std::unique_ptr<PageRecovery> recovery_;
  std::unique_ptr<FailedLoadRetry> retry_;
  std::unique_ptr<NetworkChanges> network_changes_;  // once the first web view is there
  // A web view whose browser process ended, or whose hung page a Reload did not bring back, is made
  // again at most this often a minute; the next such end is fatal.
  static constexpr std::size_t rebuilds_per_minute = 3;
  detail::RecentFailures recent_failures_{rebuilds_per_minute, std::chrono::minutes(1)};
};

}  // namespace platform::win32
