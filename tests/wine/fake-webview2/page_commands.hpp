// What the stand-in's web view keeps of the page behaviour our side sets up (resource filters,
// initialisation scripts, scripts run later) and the events it raises on a test's command: top-level and
// frame navigations, a new-window request, a download, a close request, a resource request, a web
// message, a drag over the page, a change of the Windows app theme. Every answer of ours is logged
// ({"answer":"<Event>", ...}) and sent back on the control channel.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "call_log.hpp"
#include "control_channel.hpp"
#include "event_args.hpp"
#include "event_registry.hpp"
#include "frame.hpp"
#include "surface.hpp"
#include "win32/webview2/webview2_abi.hpp"

namespace fake_webview2 {

// Logs a script as its length in UTF-16 units and its SHA-256 (of the UTF-8 text), never the text.
void describe_script(CallRecord& record, const wchar_t* script);

// The line that answers a test's `command` ({"observation":"answer","answer":"<event>","id":...}), and
// how it is given: written to the log and sent back on the control channel.
JsonObject answer_line(std::string_view event, const Command& command);
void finish(const JsonObject& line);

// Raises `event` to every handler registered for it, each call logged as a callback; gives their number.
template <class Handler, class Args>
int raise(EventRegistry& events, std::string_view event, std::string_view handler_name, webview2::ICoreWebView2& sender,
          Args* args) {
  int count = 0;
  for (const auto& handler : events.handlers(event)) {
    CallRecord callback = CallRecord::callback(std::string(handler_name) + ".Invoke");
    callback.finish(reinterpret_cast<Handler*>(handler.get())->Invoke(&sender, args));
    ++count;
  }
  return count;
}

// The `index`th argument of a test's command, or an empty text.
const std::string& argument(const Command& command, std::size_t index);

class PageCommands {
 public:
  PageCommands(webview2::ICoreWebView2& sender, EventRegistry& events, std::weak_ptr<Surface> surface);
  ~PageCommands();
  PageCommands(const PageCommands&) = delete;
  PageCommands& operator=(const PageCommands&) = delete;

  void add_filter(const wchar_t* uri, webview2::COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                  webview2::COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds);
  std::size_t add_script(const wchar_t* script);  // its number, from 1
  void add_executed_script(const wchar_t* script);

  void handle(const Command& command);
  // Commands the web view itself answers (its navigations and dialogs): `commands` says whether it took one.
  void on_web_view_command(std::function<bool(const Command&)> commands) { web_view_commands_ = std::move(commands); }
  // Closes the web view and its controller for good when the browser process ends.
  void on_browser_process_exit(std::function<void()> close) { browser_process_exit_ = std::move(close); }
  // The top-level document's address (get_Source): the last navigation's, or the address of the
  // top-level document that last posted a message.
  const std::wstring& document_address() const { return document_address_; }
  void set_document_address(std::wstring address) { document_address_ = std::move(address); }
  // What get_ContainsFullScreenElement answers.
  bool contains_full_screen_element() const { return contains_full_screen_; }
  // A new document, through `how` (Navigate, NavigateToString or Reload): the runtime's error page is
  // over, and so is an unresponsive renderer unless it is one that a new document does not cure
  // (process_failure.cpp). `html` is the text NavigateToString was given, kept for the control channel
  // (`page`).
  void document_replaced(std::string_view how, const std::wstring* html = nullptr);
  // A script's completion: run at once while the page's renderer answers, and kept until it answers
  // again while it does not (a hung renderer runs no script). Dropped if that renderer ends instead.
  void when_renderer_runs_scripts(std::function<void()> complete);
  // The controller was closed: its renderer is gone, no report comes any more, and the completions
  // kept meanwhile are given (with the closed web view's error).
  void closed();

 private:
  struct PendingDownload {
    std::wstring path;
    std::string bytes;
  };
  static bool write_download(const PendingDownload& download);
  struct Filter {
    std::wstring uri;
    webview2::COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
    webview2::COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds;
  };
  void navigation(const Command& command);
  void new_window(const Command& command);
  void download(const Command& command);
  void finish_downloads(const Command& command);
  void close_request(const Command& command);
  void resource(const Command& command);
  void message(const Command& command);
  void scripts(const Command& command);
  void theme(const Command& command);
  void drag(const Command& command);
  void page_drag(const Command& command);
  void later_window(const Command& command);
  void frame(const Command& command);
  void frame_message(const Command& command);
  void frame_resource(const Command& command);
  void frame_destroyed(const Command& command);
  void raise_resource(const Command& command, std::wstring uri, std::wstring method, Headers headers,
                      const std::string& body);
  FrameObject* find_frame(const std::string& id) const;
  void host(const Command& command);
  // window_commands.cpp
  void focus(const Command& command);
  void key(const Command& command);
  void visibility(const Command& command);
  void full_screen(const Command& command);
  void window(const Command& command);
  void withhold_show_message(const Command& command);
  // process_failure.cpp
  void process_failed(const Command& command);
  void responsive(const Command& command);
  void unresponsive_period(const Command& command);
  void page(const Command& command);
  void fail_navigations(const Command& command);
  void network_change(const Command& command);
  void asks_before_leaving(const Command& command);
  void push_state(const Command& command);
  int raise_process_failed(webview2::COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  void stop_unresponsive();
  void renderer_answers_again();
  static void CALLBACK unresponsive_again(HWND, UINT, UINT_PTR timer, DWORD);
  JsonObject& add_window_name(JsonObject& line, std::string_view key, HWND window) const;

  webview2::ICoreWebView2& sender_;
  EventRegistry& events_;
  std::weak_ptr<Surface> surface_;
  HWND host_ = nullptr;  // our window the controller was made in
  HWND top_level_ = nullptr;
  std::vector<Filter> filters_;
  std::vector<std::wstring> scripts_;
  std::vector<std::wstring> executed_;
  std::vector<PendingDownload> pending_downloads_;
  bool contains_full_screen_ = false;
  std::wstring document_address_ = L"about:blank";
  std::vector<ComPtr<FrameObject>> frames_;  // every frame made, in order (ids from 1)
  std::function<void()> browser_process_exit_;
  std::function<bool(const Command&)> web_view_commands_;
  // What the page shows: the document our side asked for, or the runtime's error page after its
  // renderer ended; and whether that renderer is unresponsive (ProcessFailed raised again and again).
  bool error_page_ = false;
  UINT_PTR unresponsive_timer_ = 0;
  int unresponsive_events_ = 0;      // raised for the current unresponsive renderer
  bool hang_outlives_documents_ = false;  // Reload and navigations leave that renderer hung
  std::vector<std::function<void()>> held_completions_;  // scripts it has not run yet
  int reloads_ = 0;
  std::string last_replaced_by_;     // the call that put the current document there
  std::wstring html_;                // the last NavigateToString text
};

}  // namespace fake_webview2
