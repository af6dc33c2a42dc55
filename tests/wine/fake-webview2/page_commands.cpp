#include "page_commands.hpp"

#include <bcrypt.h>

#include "event_args.hpp"
#include "frame.hpp"
#include "navigations.hpp"
#include "win32/wide_string.hpp"

namespace fake_webview2 {
namespace {

using namespace webview2;
using platform::win32::from_wide;
using platform::win32::to_wide;

PageCommands* current = nullptr;  // the web view the test's commands go to
// The windows of the last web view made; they are asked about also once the web view is gone.
HWND last_host = nullptr;
HWND last_top_level = nullptr;

std::string hex_of(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : bytes) {
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 0x0F]);
  }
  return text;
}

std::string sha256_hex(std::string_view bytes) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return {};
  unsigned char digest[32] = {};
  BCryptHash(algorithm, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
             static_cast<ULONG>(bytes.size()), digest, sizeof digest);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return hex_of(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// The runtime's filter match: '*' stands for any run of characters, everything else for itself.
bool wildcard_match(std::wstring_view pattern, std::wstring_view text) {
  std::size_t p = 0, t = 0, star = std::wstring_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

JsonObject header_list(const Headers& headers) {
  JsonObject list;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    JsonObject pair;
    pair.add("name", headers[i].first.c_str()).add("value", headers[i].second.c_str());
    list.add(std::to_string(i), pair);
  }
  return list;
}

// drag ... window: over the middle of our top-level window's client area, where the page is while
// there is one. Also once the web view is gone (after a page's close request the window stays).
void drag_over_window(const Command& command, HWND top_level);

}  // namespace

JsonObject answer_line(std::string_view event, const Command& command) {
  JsonObject line = observation("answer");
  line.add("answer", event).add("id", command.id);
  return line;
}

void finish(const JsonObject& line) {
  write_line(line);
  send_answer(line);
}

void describe_script(CallRecord& record, const wchar_t* script) {
  if (script == nullptr) {
    record.object("javaScript", nullptr);
    return;
  }
  const std::wstring_view text(script);
  record.arg("javaScript_length", static_cast<std::int64_t>(text.size()));
  record.arg("javaScript_sha256", sha256_hex(from_wide(text)));
}

const std::string& argument(const Command& command, std::size_t index) {
  static const std::string none;
  return index < command.arguments.size() ? command.arguments[index] : none;
}

PageCommands::PageCommands(ICoreWebView2& sender, EventRegistry& events, std::weak_ptr<Surface> surface)
    : sender_(sender), events_(events), surface_(std::move(surface)) {
  if (const auto shown = surface_.lock(); shown && shown->window() != nullptr) {
    host_ = last_host = GetParent(shown->window());
    top_level_ = last_top_level = GetAncestor(shown->window(), GA_ROOT);
  }
  current = this;
  open_control_channel([](const Command& command) {
    if (current != nullptr) return current->handle(command);
    if (command.name == "drag" && argument(command, 2) == "window") return drag_over_window(command, last_top_level);
    JsonObject line = answer_line(command.name == "host" ? "host" : "no web view", command);
    if (command.name == "host") {
      line.add("host_alive", last_host != nullptr && IsWindow(last_host) != FALSE)
          .add("top_level_alive", last_top_level != nullptr && IsWindow(last_top_level) != FALSE);
    }
    finish(line);
  });
}

PageCommands::~PageCommands() {
  stop_unresponsive();
  if (current == this) current = nullptr;
}

void PageCommands::add_filter(const wchar_t* uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                              COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) {
  filters_.push_back({uri, context, kinds});
}

std::size_t PageCommands::add_script(const wchar_t* script) {
  scripts_.emplace_back(script);
  return scripts_.size();
}

void PageCommands::add_executed_script(const wchar_t* script) { executed_.emplace_back(script); }

void PageCommands::handle(const Command& command) {
  using Step = void (PageCommands::*)(const Command&);
  static const std::pair<std::string_view, Step> steps[] = {
      {"navigation", &PageCommands::navigation}, {"new_window", &PageCommands::new_window},
      {"download", &PageCommands::download},     {"close_request", &PageCommands::close_request},
      {"finish_downloads", &PageCommands::finish_downloads},
      {"resource", &PageCommands::resource},     {"message", &PageCommands::message},
      {"scripts", &PageCommands::scripts},       {"theme", &PageCommands::theme},
      {"drag", &PageCommands::drag},             {"page_drag", &PageCommands::page_drag},
      {"host", &PageCommands::host},
      {"later_window", &PageCommands::later_window},
      {"focus", &PageCommands::focus},           {"key", &PageCommands::key},
      {"visibility", &PageCommands::visibility}, {"full_screen", &PageCommands::full_screen},
      {"window", &PageCommands::window},        {"withhold_show_message", &PageCommands::withhold_show_message},
      {"frame", &PageCommands::frame},           {"frame_message", &PageCommands::frame_message},
      {"frame_resource", &PageCommands::frame_resource}, {"frame_destroyed", &PageCommands::frame_destroyed},
      {"process_failed", &PageCommands::process_failed}, {"responsive", &PageCommands::responsive},
      {"unresponsive_period", &PageCommands::unresponsive_period},
      {"page", &PageCommands::page},
      {"fail_navigations", &PageCommands::fail_navigations}, {"network_change", &PageCommands::network_change},
      {"asks_before_leaving", &PageCommands::asks_before_leaving}, {"push_state", &PageCommands::push_state},
  };
  if (web_view_commands_ && web_view_commands_(command)) return;
  for (const auto& [name, step] : steps) {
    if (command.name == name) return (this->*step)(command);
  }
  JsonObject line = answer_line("unknown command", command);
  line.add("command", command.name);
  finish(line);
}

// navigation <uri> [frame]: a top-level navigation (NavigationStarting) or one inside a frame
// (FrameNavigationStarting).
void PageCommands::navigation(const Command& command) {
  const bool frame = argument(command, 1) == "frame";
  const auto args = ComPtr<NavigationStartingArgs>::adopt(new NavigationStartingArgs(to_wide(argument(command, 0)), next_navigation_id()));
  const int handlers = raise<ICoreWebView2NavigationStartingEventHandler>(
      events_, frame ? "FrameNavigationStarting" : "NavigationStarting", "ICoreWebView2NavigationStartingEventHandler",
      sender_, args.get());
  JsonObject line = answer_line(frame ? "FrameNavigationStarting" : "NavigationStarting", command);
  line.add("uri", argument(command, 0)).add("handlers", handlers).add_bool("cancel", args->cancel);
  finish(line);
}

// new_window <uri>: window.open or a link to a new window. Handled with no window given, the runtime
// hands the page a proxy window that it closes at once, and opens nothing.
void PageCommands::new_window(const Command& command) {
  const auto args = ComPtr<NewWindowRequestedArgs>::adopt(new NewWindowRequestedArgs(to_wide(argument(command, 0))));
  const int handlers = raise<ICoreWebView2NewWindowRequestedEventHandler>(
      events_, "NewWindowRequested", "ICoreWebView2NewWindowRequestedEventHandler", sender_, args.get());
  JsonObject line = answer_line("NewWindowRequested", command);
  line.add("handlers", handlers).add_bool("handled", args->handled).add_object("new_window", args->new_window.get());
  const bool runtime_window = args->handled == FALSE;
  line.add("runtime_opens_window", runtime_window).add("page_proxy_closed", !runtime_window && !args->new_window);
  finish(line);
}

// download <uri> <proposed result path> [pending]: the page starts a download. Unless our handler
// cancels it, its bytes are written to the result path as the runtime writes them: over a file that
// is there already, into folders created when missing. With "pending" the bytes arrive only at the next
// finish_downloads, as a download still in progress has not yet written its file.
void PageCommands::download(const Command& command) {
  const auto args = ComPtr<DownloadStartingArgs>::adopt(
      new DownloadStartingArgs(to_wide(argument(command, 0)), to_wide(argument(command, 1))));
  const int handlers = raise<ICoreWebView2DownloadStartingEventHandler>(
      events_, "DownloadStarting", "ICoreWebView2DownloadStartingEventHandler", sender_, args.get());
  JsonObject line = answer_line("DownloadStarting", command);
  line.add("handlers", handlers)
      .add_bool("cancel", args->cancel)
      .add_bool("handled", args->handled)
      .add("result_file_path", args->result_path.c_str());
  if (args->cancel == FALSE) {
    const DWORD attributes = GetFileAttributesW(args->result_path.c_str());
    line.add("overwrites_a_file", attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0);
    PendingDownload download{args->result_path, "downloaded from " + argument(command, 0) + "\n"};
    if (argument(command, 2) == "pending") {
      pending_downloads_.push_back(std::move(download));
    } else {
      line.add("written", write_download(download));
    }
  }
  finish(line);
}

// finish_downloads: every pending download writes its file.
void PageCommands::finish_downloads(const Command& command) {
  JsonObject line = answer_line("finish_downloads", command);
  JsonObject written;
  for (std::size_t i = 0; i < pending_downloads_.size(); ++i) {
    written.add(std::to_string(i), write_download(pending_downloads_[i]));
  }
  pending_downloads_.clear();
  line.add("written", written);
  finish(line);
}

bool PageCommands::write_download(const PendingDownload& download) {
  // Missing folders are created, from the outermost down.
  for (std::size_t at = download.path.find_first_of(L"\\/", 3); at != std::wstring::npos;
       at = download.path.find_first_of(L"\\/", at + 1)) {
    CreateDirectoryW(download.path.substr(0, at).c_str(), nullptr);
  }
  const HANDLE file = CreateFileW(download.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL done = WriteFile(file, download.bytes.data(), static_cast<DWORD>(download.bytes.size()), &written, nullptr);
  CloseHandle(file);
  return done != FALSE && written == download.bytes.size();
}

// close_request: window.close() in the top-level document.
void PageCommands::close_request(const Command& command) {
  const int handlers = raise<ICoreWebView2WindowCloseRequestedEventHandler, IUnknown>(
      events_, "WindowCloseRequested", "ICoreWebView2WindowCloseRequestedEventHandler", sender_, nullptr);
  JsonObject line = answer_line("WindowCloseRequested", command);
  line.add("handlers", handlers);
  finish(line);
}

// resource <uri> <method> <headers, "Name: value" lines joined by CR LF> <body> [unpaired]: a request
// the page makes; it reaches our handler only when a filter matches. "unpaired" puts an unpaired
// surrogate at the end of the address, which no valid request has.
void PageCommands::resource(const Command& command) {
  std::wstring uri = to_wide(argument(command, 0));
  if (argument(command, 4) == "unpaired") uri.push_back(static_cast<wchar_t>(0xD800));
  raise_resource(command, std::move(uri), to_wide(argument(command, 1)), parse_header_block(to_wide(argument(command, 2))),
                 argument(command, 3));
}

void PageCommands::raise_resource(const Command& command, std::wstring uri, std::wstring method, Headers headers,
                                  const std::string& body) {
  const Filter* matched = nullptr;
  for (const Filter& filter : filters_) {
    if (wildcard_match(filter.uri, uri)) {
      matched = &filter;
      break;
    }
  }
  if (matched == nullptr) {
    JsonObject line = answer_line("WebResourceRequested", command);
    line.add("filtered", false);
    finish(line);
    return;
  }
  const auto request = make_resource_request(uri, std::move(method), std::move(headers), make_request_body(body));
  auto args_holder = std::make_shared<ComPtr<WebResourceRequestedArgs>>();
  const std::string id = command.id;
  const std::wstring filter = matched->uri;
  auto report = [args_holder, id, filter](bool deferred) {
    const ResourceAnswer answer = (*args_holder)->answer();
    Command named;
    named.id = id;
    JsonObject line = answer_line("WebResourceRequested", named);
    line.add("filtered", true).add("filter", filter.c_str()).add("deferred", deferred).add("response", answer.given);
    if (answer.given) {
      line.add("status", answer.status)
          .add("reason", answer.reason.c_str())
          .add("headers", header_list(answer.headers))
          .add("body_hex", hex_of(answer.body));
    }
    finish(line);
    args_holder->reset();
  };
  *args_holder = ComPtr<WebResourceRequestedArgs>::adopt(
      new WebResourceRequestedArgs(request, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH, [report] { report(true); }));
  const auto args = *args_holder;
  raise<ICoreWebView2WebResourceRequestedEventHandler>(events_, "WebResourceRequested",
                                                       "ICoreWebView2WebResourceRequestedEventHandler", sender_, args.get());
  // Without a deferral the answer is what the handler left when it returned.
  if (!args->deferred) report(false);
}

// message <source address> <text>: the top-level document, at that address, posted a text through
// its message channel (get_Source answers that address from now on).
void PageCommands::message(const Command& command) {
  set_document_address(to_wide(argument(command, 0)));
  const auto args = ComPtr<WebMessageReceivedArgs>::adopt(
      new WebMessageReceivedArgs(document_address_, to_wide(argument(command, 1))));
  const int handlers = raise<ICoreWebView2WebMessageReceivedEventHandler>(
      events_, "WebMessageReceived", "ICoreWebView2WebMessageReceivedEventHandler", sender_, args.get());
  JsonObject line = answer_line("WebMessageReceived", command);
  line.add("handlers", handlers);
  finish(line);
}

// push_state <address> <text>: the top-level document changes its address within the document
// (history.pushState, or a fragment) and posts the text right after. The message carries the new address
// as its Source, while get_Source still answers the old one: the runtime updates it only with its
// SourceChanged, which comes after the message.
void PageCommands::push_state(const Command& command) {
  const std::wstring before = document_address_;
  const auto args = ComPtr<WebMessageReceivedArgs>::adopt(
      new WebMessageReceivedArgs(to_wide(argument(command, 0)), to_wide(argument(command, 1))));
  const int handlers = raise<ICoreWebView2WebMessageReceivedEventHandler>(
      events_, "WebMessageReceived", "ICoreWebView2WebMessageReceivedEventHandler", sender_, args.get());
  set_document_address(to_wide(argument(command, 0)));
  JsonObject line = answer_line("WebMessageReceived", command);
  line.add("handlers", handlers).add("source_during_message", before.c_str());
  finish(line);
}

FrameObject* PageCommands::find_frame(const std::string& id) const {
  for (const ComPtr<FrameObject>& frame : frames_) {
    if (std::to_string(frame->id()) == id) return frame.get();
  }
  return nullptr;
}

// frame <source address> [parent frame id]: the page (or that frame) gets an iframe showing the address.
// A first-level frame is announced by ICoreWebView2_4.FrameCreated; a nested one only to handlers of its
// parent's ICoreWebView2Frame7.FrameCreated.
void PageCommands::frame(const Command& command) {
  JsonObject line = answer_line("FrameCreated", command);
  const std::string& parent_id = argument(command, 1);
  FrameObject* parent = parent_id.empty() ? nullptr : find_frame(parent_id);
  if (!parent_id.empty() && parent == nullptr) {
    line.add_null("frame");
    finish(line);
    return;
  }
  const UINT32 id = static_cast<UINT32>(frames_.size() + 1);
  const ComPtr<FrameObject> made = make_frame(id, L"frame" + std::to_wstring(id), to_wide(argument(command, 0)));
  frames_.push_back(made);
  const auto args = make_frame_created_args(made);
  int handlers = 0;
  if (parent == nullptr) {
    handlers = raise<ICoreWebView2FrameCreatedEventHandler>(events_, "FrameCreated", "ICoreWebView2FrameCreatedEventHandler",
                                                             sender_, args.get());
  } else {
    for (const auto& handler : parent->events().handlers("FrameCreated")) {
      CallRecord callback = CallRecord::callback("ICoreWebView2FrameChildFrameCreatedEventHandler.Invoke");
      callback.finish(reinterpret_cast<ICoreWebView2FrameChildFrameCreatedEventHandler*>(handler.get())->Invoke(parent, args.get()));
      ++handlers;
    }
  }
  line.add("frame", static_cast<std::int64_t>(id)).add("handlers", handlers);
  finish(line);
}

// frame_message <frame id> <text> [both]: the frame posted a text through its message channel; the
// frame's WebMessageReceived is raised, with the frame's address as the source. With `both`, the web
// view's own WebMessageReceived is raised for it first, with the same source: whether the runtime does
// is not documented, and a host has to cope with either.
void PageCommands::frame_message(const Command& command) {
  JsonObject line = answer_line("FrameWebMessageReceived", command);
  FrameObject* frame = find_frame(argument(command, 0));
  int handlers = 0;
  int web_view_handlers = 0;
  if (frame != nullptr && !frame->destroyed()) {
    const auto args = ComPtr<WebMessageReceivedArgs>::adopt(new WebMessageReceivedArgs(frame->source(), to_wide(argument(command, 1))));
    if (argument(command, 2) == "both") {
      web_view_handlers = raise<ICoreWebView2WebMessageReceivedEventHandler>(
          events_, "WebMessageReceived", "ICoreWebView2WebMessageReceivedEventHandler", sender_, args.get());
    }
    for (const auto& handler : frame->events().handlers("WebMessageReceived")) {
      CallRecord callback = CallRecord::callback("ICoreWebView2FrameWebMessageReceivedEventHandler.Invoke");
      callback.finish(reinterpret_cast<ICoreWebView2FrameWebMessageReceivedEventHandler*>(handler.get())->Invoke(frame, args.get()));
      ++handlers;
    }
  }
  line.add_bool("frame", frame != nullptr ? TRUE : FALSE).add("handlers", handlers).add("web_view_handlers", web_view_handlers);
  finish(line);
}

// frame_destroyed <frame id>: the page removed the iframe; its Destroyed is raised with IsDestroyed
// already TRUE, and the frame takes no more messages.
void PageCommands::frame_destroyed(const Command& command) {
  JsonObject line = answer_line("FrameDestroyed", command);
  FrameObject* frame = find_frame(argument(command, 0));
  int handlers = 0;
  if (frame != nullptr) {
    frame->destroy();
    for (const auto& handler : frame->events().handlers("Destroyed")) {
      CallRecord callback = CallRecord::callback("ICoreWebView2FrameDestroyedEventHandler.Invoke");
      callback.finish(reinterpret_cast<ICoreWebView2FrameDestroyedEventHandler*>(handler.get())->Invoke(frame, nullptr));
      ++handlers;
    }
  }
  line.add_bool("frame", frame != nullptr ? TRUE : FALSE).add("handlers", handlers);
  finish(line);
}

// frame_resource <frame id> <address> <method> <headers> <body>: a request the frame makes. It reaches
// the web view's WebResourceRequested like any other (nothing in the event names the frame), and
// without the headers the network stack adds after the event: Origin and Referer are taken out.
void PageCommands::frame_resource(const Command& command) {
  if (find_frame(argument(command, 0)) == nullptr) {
    JsonObject line = answer_line("WebResourceRequested", command);
    line.add_bool("frame", FALSE);
    finish(line);
    return;
  }
  Headers headers;
  for (auto& header : parse_header_block(to_wide(argument(command, 3)))) {
    if (_wcsicmp(header.first.c_str(), L"Origin") != 0 && _wcsicmp(header.first.c_str(), L"Referer") != 0) {
      headers.push_back(std::move(header));
    }
  }
  raise_resource(command, to_wide(argument(command, 1)), to_wide(argument(command, 2)), std::move(headers),
                 argument(command, 4));
}

// scripts: the text of every script registered and run, on the control channel only.
void PageCommands::scripts(const Command& command) {
  JsonObject line = answer_line("scripts", command);
  JsonObject registered;
  for (std::size_t i = 0; i < scripts_.size(); ++i) registered.add(std::to_string(i), scripts_[i].c_str());
  JsonObject executed;
  for (std::size_t i = 0; i < executed_.size(); ++i) executed.add(std::to_string(i), executed_[i].c_str());
  // Per frame: what ran there and what was posted to it.
  JsonObject frames;
  for (const ComPtr<FrameObject>& frame : frames_) {
    JsonObject ran;
    for (std::size_t i = 0; i < frame->executed().size(); ++i) ran.add(std::to_string(i), frame->executed()[i].c_str());
    JsonObject posted;
    for (std::size_t i = 0; i < frame->posted().size(); ++i) posted.add(std::to_string(i), frame->posted()[i].c_str());
    JsonObject entry;
    entry.add("executed", ran).add("posted", posted);
    frames.add(std::to_string(frame->id()), entry);
  }
  line.add("registered", registered).add("executed", executed).add("frames", frames);
  send_answer(line);  // never to the log
}

// theme <AppsUseLightTheme>: the user switches Windows between light and dark app mode; Windows then
// tells every top-level window with WM_SETTINGCHANGE "ImmersiveColorSet".
void PageCommands::theme(const Command& command) {
  const DWORD light = argument(command, 0) == "0" ? 0 : 1;
  const LSTATUS written = RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                          L"AppsUseLightTheme", REG_DWORD, &light, sizeof light);
  const HWND top_level = top_level_;
  if (top_level != nullptr) {
    SendMessageW(top_level, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
  }
  JsonObject line = answer_line("theme", command);
  line.add("AppsUseLightTheme", static_cast<int>(light)).add("registry_written", written == ERROR_SUCCESS).add_object("top_level", top_level);
  finish(line);
}

namespace {

void drag_over_window(const Command& command, HWND top_level) {
  JsonObject line = answer_line("drag", command);
  RECT client{};
  const bool alive = top_level != nullptr && IsWindow(top_level) && GetClientRect(top_level, &client);
  POINT middle{client.right / 2, client.bottom / 2};
  if (alive) ClientToScreen(top_level, &middle);
  line.add("result", alive ? drag_from_another_program(argument(command, 0) == "files", to_wide(argument(command, 1)), middle)
                           : JsonObject());
  finish(line);
}

Surface::DragPlace drag_place(const std::string& place) {
  return place == "browser" ? Surface::DragPlace::browser
         : place == "later" ? Surface::DragPlace::later
                            : Surface::DragPlace::page;
}

}  // namespace

// drag files <paths joined by LF> [place] | drag text <text> [place]: a drag from another program over
// the middle of the page ("page", the default), of the browser process's window ("browser"), of the
// window added later ("later"), or of our top-level window's client area ("window": the page, while
// there is one), dropped there, through OLE's own drag loop.
void PageCommands::drag(const Command& command) {
  if (argument(command, 2) == "window") return drag_over_window(command, top_level_);
  JsonObject line = answer_line("drag", command);
  const auto surface = surface_.lock();
  if (!surface) {
    line.add("surface", false);
    finish(line);
    return;
  }
  line.add("result", surface->drag(argument(command, 0) == "files", to_wide(argument(command, 1)),
                                   drag_place(argument(command, 2))));
  finish(line);
}

// page_drag <text> [place]: the page drags one of its elements (carrying the text) to another point of
// the page ("page", the default) or to the window at `place`, and drops it there.
void PageCommands::page_drag(const Command& command) {
  JsonObject line = answer_line("page_drag", command);
  const auto surface = surface_.lock();
  if (!surface) {
    line.add("surface", false);
    finish(line);
    return;
  }
  line.add("result", surface->page_drag(to_wide(argument(command, 0)), drag_place(argument(command, 1))));
  finish(line);
}

// later_window: the runtime adds a window in our process under the page (a new render window after a
// navigation), without WM_PARENTNOTIFY, with its own drop target.
void PageCommands::later_window(const Command& command) {
  JsonObject line = answer_line("later_window", command);
  const auto surface = surface_.lock();
  line.add("result", surface ? surface->add_later_window() : JsonObject());
  finish(line);
}

}  // namespace fake_webview2

namespace fake_webview2 {

// host: whether our window the controller was made in, and its top-level window, still exist.
void PageCommands::host(const Command& command) {
  JsonObject line = answer_line("host", command);
  line.add("host_alive", host_ != nullptr && IsWindow(host_) != FALSE)
      .add("top_level_alive", top_level_ != nullptr && IsWindow(top_level_) != FALSE)
      .add("host_handle", static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(host_)));
  finish(line);
}

}  // namespace fake_webview2
