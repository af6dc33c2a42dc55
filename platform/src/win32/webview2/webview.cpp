// The creation sequence: the runtime check, the COM apartment, the host child, the environment with our
// options, the controller (with options where ICoreWebView2Environment10 exists), the settings in a
// fixed order, the colour scheme; then the page behaviour in its order: the event handlers with the
// local schemes' resource filters, the two initialisation scripts, navigation, our drop target around
// the web view.
#include "webview.hpp"

#include "../app_theme.hpp"
#include "../error_text.hpp"
#include "../wide_string.hpp"
#include "bridge/local_scheme_request.hpp"
#include "bridge/page_bridge.hpp"
#include "completion.hpp"
#include "environment_options.hpp"
#include "event_handler.hpp"
#include "loader.hpp"
#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "runtime_missing_dialog.hpp"
#include "script_dialogs.hpp"
#include "url/url.hpp"
#include "web_resource.hpp"
#include "web_view_stopped_dialog.hpp"

namespace platform::win32 {
namespace {

constexpr wchar_t host_class_name[] = L"PlatformWebViewHost";
// The host's own messages: make the web view again, or give up on it.
constexpr UINT rebuild_message = WM_APP + 1;
constexpr UINT keeps_stopping_message = WM_APP + 2;
constexpr UINT not_rebuilt_message = WM_APP + 3;
constexpr UINT continue_message = WM_APP + 4;
constexpr UINT network_changed_message = WM_APP + 5;
constexpr UINT script_dialog_message = WM_APP + 6;
constexpr UINT top_level_message_message = WM_APP + 7;

Error webview_error(HRESULT result) {
  return Error("failed to create webview: WebView2 error: " + error_description(static_cast<DWORD>(result)));
}

Error webview_error(const Error& error) { return Error("failed to create webview: " + error.text()); }

void register_host_class(WNDPROC procedure) {
  static const bool registered = [procedure] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = host_class_name;
    return RegisterClassExW(&window_class) != 0;
  }();
  (void)registered;
}

// One row of the settings table: the settings interface version that introduced the setting, and the
// call. Rows of the base interface must succeed; a later row is skipped when its version is missing.
struct SettingStep {
  const GUID& introduced_in;
  HRESULT (*apply)(IUnknown* settings);
};

template <class Settings>
Settings* as(IUnknown* settings) {
  return static_cast<Settings*>(settings);
}

using namespace webview2;

const SettingStep setting_steps[] = {
    {ICoreWebView2Settings::iid, [](IUnknown* s) { return as<ICoreWebView2Settings>(s)->put_IsStatusBarEnabled(FALSE); }},
    {ICoreWebView2Settings::iid,
     [](IUnknown* s) { return as<ICoreWebView2Settings>(s)->put_AreDefaultContextMenusEnabled(TRUE); }},
    {ICoreWebView2Settings::iid, [](IUnknown* s) { return as<ICoreWebView2Settings>(s)->put_IsZoomControlEnabled(FALSE); }},
    {ICoreWebView2Settings::iid, [](IUnknown* s) { return as<ICoreWebView2Settings>(s)->put_AreDevToolsEnabled(FALSE); }},
    {ICoreWebView2Settings::iid, [](IUnknown* s) { return as<ICoreWebView2Settings>(s)->put_IsScriptEnabled(TRUE); }},
    // The user agent and the browser accelerator keys keep the runtime's own values.
    {ICoreWebView2Settings4::iid,
     [](IUnknown* s) { return as<ICoreWebView2Settings4>(s)->put_IsGeneralAutofillEnabled(TRUE); }},
    {ICoreWebView2Settings5::iid, [](IUnknown* s) { return as<ICoreWebView2Settings5>(s)->put_IsPinchZoomEnabled(FALSE); }},
    {ICoreWebView2Settings6::iid,
     [](IUnknown* s) { return as<ICoreWebView2Settings6>(s)->put_IsSwipeNavigationEnabled(FALSE); }},
    {ICoreWebView2Settings9::iid,
     [](IUnknown* s) { return as<ICoreWebView2Settings9>(s)->put_IsNonClientRegionSupportEnabled(TRUE); }},
};

RECT client_rect(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  return rect;
}

}  // namespace

Result<std::unique_ptr<WebView>> WebView::create(HWND parent, const WebViewOptions& options, ComApartment& apartment) {
  if (!options.runtime_present) {
    show_runtime_missing_dialog();
    return Error("runtime error: Could not find the webview runtime, make sure it is installed");
  }
  apartment.enter();

  std::unique_ptr<WebView> view(new WebView());
  view->options_ = options;
  const url::ParseResult address = url::parse(options.address);
  view->origin_ = address ? webview_origin(address.value()) : std::string("null");

  register_host_class(host_procedure);
  const RECT area = client_rect(parent);
  view->host_.reset(CreateWindowExW(0, host_class_name, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                    area.right - area.left, area.bottom - area.top, parent, nullptr,
                                    GetModuleHandleW(nullptr), nullptr));
  if (!view->host_) return webview_error(HRESULT_FROM_WIN32(GetLastError()));
  SetWindowLongPtrW(view->host_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view.get()));
  WebView* const made = view.get();
  view->recovery_ = std::make_unique<PageRecovery>(
      view->host_.get(), options.address, [made] { return made->webview_.get(); },
      [made] { made->page_not_brought_back(); }, [made] { made->retry_->own_navigation_follows(); });
  view->retry_ = std::make_unique<FailedLoadRetry>(view->host_.get(), [made] { return made->webview_.get(); });

  // The first web view is waited for here, before the window is shown.
  std::optional<Status> built;
  view->start_build([&built](Status status) { built = std::move(status); });
  if (!built) {
    if (Status waited = dispatch_until([&] { return built.has_value(); }); !waited) return webview_error(waited.error());
  }
  if (!*built) return built->error();
  view->network_changes_ = std::make_unique<NetworkChanges>(view->host_.get(), network_changed_message);
  view->move_focus();
  return view;
}

// Everything from the environment to the drop target, in the host window, each step going on once the
// runtime has completed the one before: at creation, and again when the browser process has ended,
// so that no loop of ours waits inside a window procedure. `done` gets the outcome, unless the build
// is abandoned first (a new one, the web view released).
void WebView::start_build(std::function<void(Status)> done) {
  build_ = std::make_shared<Build>();
  build_->done = std::move(done);
  if (Status status = create_environment(build_); !status) finish_build(status);
}

// The runtime's completions only take note: the build goes on from our own message once the runtime's
// call has returned, and not at all if it was given up meanwhile.
void WebView::continue_later(const std::weak_ptr<Build>& build, std::function<void()> step) {
  continuations_.push_back([build, step = std::move(step)] {
    if (!build.expired()) step();
  });
  if (!host_ || PostMessageW(host_.get(), continue_message, 0, 0) == FALSE) {
    continuations_.pop_back();
    finish_build(webview_error(HRESULT_FROM_WIN32(GetLastError())));
  }
}

void WebView::run_continuation() {
  if (continuations_.empty()) return;
  const std::function<void()> step = std::move(continuations_.front());
  continuations_.pop_front();
  step();
}

void WebView::finish_build(Status status) {
  if (!build_) return;
  std::function<void(Status)> done = std::move(build_->done);
  build_.reset();
  if (done) done(std::move(status));
}

Status WebView::create_environment(const std::weak_ptr<Build>& build) {
  const ComPtr<ICoreWebView2EnvironmentOptions> environment_options = make_environment_options(
      {browser_arguments(options_.autoplay), user_interface_language(), target_compatible_browser_version});
  using Created = Continuation<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, ICoreWebView2Environment>;
  const ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> created =
      Created::create([this, build](HRESULT error, ICoreWebView2Environment* given) {
        if (build.expired()) return;
        continue_later(build, [this, build, error, environment = ComPtr<ICoreWebView2Environment>::share(given)] {
          if (FAILED(error)) return finish_build(webview_error(error));
          if (!environment) return finish_build(webview_error(E_POINTER));
          environment_ = environment;
          if (Status status = create_controller(build); !status) finish_build(status);
        });
      });
  const LPCWSTR folder = options_.user_data_folder ? options_.user_data_folder->c_str() : nullptr;
  if (HRESULT result =
          CreateCoreWebView2EnvironmentWithOptions(nullptr, folder, environment_options.get(), created.get());
      FAILED(result)) {
    return webview_error(result);
  }
  return {};
}

Status WebView::create_controller(const std::weak_ptr<Build>& build) {
  using Created = Continuation<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, ICoreWebView2Controller>;
  const ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> created =
      Created::create([this, build](HRESULT error, ICoreWebView2Controller* given) {
        if (build.expired()) {
          // Made for a build given up on (the window closed, a newer build): nothing will use it.
          if (SUCCEEDED(error) && given != nullptr) (void)given->Close();
          return;
        }
        continue_later(build, [this, build, error, controller = ComPtr<ICoreWebView2Controller>::share(given)] {
          if (FAILED(error)) return finish_build(webview_error(error));
          if (!controller) return finish_build(webview_error(E_POINTER));
          controller_ = controller;
          if (Status status = configure(build); !status) finish_build(status);
        });
      });
  HRESULT result = S_OK;
  if (const ComPtr<ICoreWebView2Environment10> environment10 = environment_.query<ICoreWebView2Environment10>()) {
    ComPtr<ICoreWebView2ControllerOptions> controller_options;
    result = environment10->CreateCoreWebView2ControllerOptions(controller_options.put());
    if (FAILED(result) || !controller_options) return webview_error(FAILED(result) ? result : E_POINTER);
    // The default profile, not in private mode: the pages' data persists in the user data folder.
    result = controller_options->put_IsInPrivateModeEnabled(FALSE);
    if (FAILED(result)) return webview_error(result);
    result = environment10->CreateCoreWebView2ControllerWithOptions(host_.get(), controller_options.get(), created.get());
  } else {
    result = environment_->CreateCoreWebView2Controller(host_.get(), created.get());
  }
  if (FAILED(result)) return webview_error(result);
  return {};
}

// The controller is there: its bounds, the web view's settings, colour scheme and handlers; then the
// initialisation scripts, and once the runtime has confirmed both, the navigation and the drop target.
Status WebView::configure(const std::weak_ptr<Build>& build) {
  const RECT bounds = client_rect(host_.get());
  if (HRESULT result = controller_->put_Bounds(bounds); FAILED(result)) return webview_error(result);
  if (HRESULT result = controller_->get_CoreWebView2(webview_.put()); FAILED(result) || !webview_) {
    return webview_error(FAILED(result) ? result : E_NOINTERFACE);
  }
  if (Status status = apply_settings(); !status) return status;
  if (Status status = apply_colour_scheme(); !status) return status;
  if (Status status = add_event_handlers(); !status) return status;
  return add_initialisation_scripts(build);
}

void WebView::navigate(const std::weak_ptr<Build>& build) {
  if (build.expired()) return;
  const std::wstring wide_address = to_wide(options_.address);
  if (HRESULT result = webview_->Navigate(wide_address.c_str()); FAILED(result)) return finish_build(webview_error(result));
  add_drop_target();
  finish_build({});
}

Status WebView::apply_settings() {
  ComPtr<ICoreWebView2Settings> settings;
  if (HRESULT result = webview_->get_Settings(settings.put()); FAILED(result) || !settings) {
    return webview_error(FAILED(result) ? result : E_POINTER);
  }
  for (const SettingStep& step : setting_steps) {
    ComPtr<IUnknown> version;
    const HRESULT found = settings->QueryInterface(step.introduced_in, reinterpret_cast<void**>(version.put()));
    const bool required = IsEqualIID(step.introduced_in, ICoreWebView2Settings::iid);
    if (FAILED(found) || !version) {
      if (required) return webview_error(FAILED(found) ? found : E_NOINTERFACE);
      continue;
    }
    if (HRESULT result = step.apply(version.get()); FAILED(result)) return webview_error(result);
  }
  return {};
}

Status WebView::apply_colour_scheme() {
  const ComPtr<ICoreWebView2_13> webview13 = webview_.query<ICoreWebView2_13>();
  if (!webview13) return {};
  ComPtr<ICoreWebView2Profile> profile;
  if (HRESULT result = webview13->get_Profile(profile.put()); FAILED(result) || !profile) {
    return webview_error(FAILED(result) ? result : E_POINTER);
  }
  const COREWEBVIEW2_PREFERRED_COLOR_SCHEME scheme =
      apps_use_dark_theme() ? COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK : COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT;
  if (HRESULT result = profile->put_PreferredColorScheme(scheme); FAILED(result)) return webview_error(result);
  return {};
}

namespace {

// One handler of the web view's: a registration that fails fails the web view.
template <class Handler, class Owner, class Add, class Remove>
Status add_handler(std::vector<std::function<void()>>& unregister, const ComPtr<Owner>& owner, Add add, Remove remove,
                   const ComPtr<Handler>& handler) {
  if (HRESULT result = register_event_handler(unregister, owner, add, remove, handler); FAILED(result)) {
    return webview_error(result);
  }
  return {};
}

std::string utf8_of(const CoTaskString& text) { return text ? from_wide(text.get()) : std::string(); }

}  // namespace

// The handlers of the main window's web view; DocumentTitleChanged and PermissionRequested are left to
// the runtime (the title stays ours, permission prompts are the runtime's own).
Status WebView::add_event_handlers() {
  using NavigationStarting =
      EventHandler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2, ICoreWebView2NavigationStartingEventArgs>;
  // Only navigations of the top-level document are asked about; frames are not registered for.
  Status status = add_handler(
      unregister_, webview_, &ICoreWebView2::add_NavigationStarting, &ICoreWebView2::remove_NavigationStarting,
      NavigationStarting::create([this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        wchar_t* raw = nullptr;
        const HRESULT read = args->get_Uri(&raw);
        const CoTaskString uri(raw);
        if (FAILED(read)) return read;
        if (!options_.events->navigation_allowed(utf8_of(uri))) return args->put_Cancel(TRUE);
        if (retry_) retry_->navigation_starting(*args);
        leave_navigation_starting(*args, uri ? uri.get() : L"");
        return S_OK;
      }));
  if (!status) return status;

  using NavigationCompleted =
      EventHandler<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2, ICoreWebView2NavigationCompletedEventArgs>;
  status = add_handler(unregister_, webview_, &ICoreWebView2::add_NavigationCompleted,
                       &ICoreWebView2::remove_NavigationCompleted,
                       NavigationCompleted::create([this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
                         if (args == nullptr) return S_OK;
                         if (retry_) retry_->navigation_completed(*args);
                         leave_navigation_completed(*args);
                         return S_OK;
                       }));
  if (!status) return status;

  // The page's script dialogs are ours (script_dialogs.hpp): the runtime's own cannot be answered by
  // us, and one that asks whether to leave the page would hold the orderly close.
  using ScriptDialogOpening = EventHandler<ICoreWebView2ScriptDialogOpeningEventHandler, ICoreWebView2,
                                           ICoreWebView2ScriptDialogOpeningEventArgs>;
  status = add_handler(unregister_, webview_, &ICoreWebView2::add_ScriptDialogOpening,
                       &ICoreWebView2::remove_ScriptDialogOpening,
                       ScriptDialogOpening::create([this](ICoreWebView2*, ICoreWebView2ScriptDialogOpeningEventArgs* args) {
                         if (args != nullptr) script_dialog_opening(*args);
                         return S_OK;
                       }));
  if (!status) return status;
  {
    ComPtr<ICoreWebView2Settings> settings;
    if (HRESULT result = webview_->get_Settings(settings.put()); FAILED(result) || !settings) {
      return webview_error(FAILED(result) ? result : E_POINTER);
    }
    if (HRESULT result = settings->put_AreDefaultScriptDialogsEnabled(FALSE); FAILED(result)) return webview_error(result);
  }

  using NewWindowRequested =
      EventHandler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2, ICoreWebView2NewWindowRequestedEventArgs>;
  // No new-window handler: handled, with no window given, so nothing opens.
  status = add_handler(unregister_, webview_, &ICoreWebView2::add_NewWindowRequested,
                       &ICoreWebView2::remove_NewWindowRequested,
                       NewWindowRequested::create([](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                         return args->put_Handled(TRUE);
                       }));
  if (!status) return status;

  if (const ComPtr<ICoreWebView2_4> webview4 = webview_.query<ICoreWebView2_4>()) {
    using DownloadStarting =
        EventHandler<ICoreWebView2DownloadStartingEventHandler, ICoreWebView2, ICoreWebView2DownloadStartingEventArgs>;
    status = add_handler(
        unregister_, webview4, &ICoreWebView2_4::add_DownloadStarting, &ICoreWebView2_4::remove_DownloadStarting,
        DownloadStarting::create([this](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
          wchar_t* raw_path = nullptr;
          HRESULT result = args->get_ResultFilePath(&raw_path);
          const CoTaskString proposed(raw_path);
          if (FAILED(result)) return result;
          std::string address;
          ComPtr<ICoreWebView2DownloadOperation> operation;
          if (SUCCEEDED(args->get_DownloadOperation(operation.put())) && operation) {
            wchar_t* raw_uri = nullptr;
            const HRESULT read = operation->get_Uri(&raw_uri);
            const CoTaskString uri(raw_uri);
            if (SUCCEEDED(read)) address = utf8_of(uri);
          }
          // The runtime writes over a file the result path names: a taken name is numbered first.
          const std::wstring free_path = download_paths_.choose(proposed ? proposed.get() : L"");
          std::string path = from_wide(free_path);
          if (!options_.events->download_requested(address, path)) {
            result = args->put_Cancel(TRUE);
          } else {
            const std::wstring wide_path = to_wide(path);
            download_paths_.given(wide_path);
            result = args->put_ResultFilePath(wide_path.c_str());
          }
          if (FAILED(result)) return result;
          // Ours: the runtime shows none of its own download interface.
          return args->put_Handled(TRUE);
        }));
    if (!status) return status;
  }

  using WindowCloseRequested = EventHandler<ICoreWebView2WindowCloseRequestedEventHandler, ICoreWebView2, IUnknown>;
  // The host goes once the runtime's call has returned; its WM_DESTROY releases the web view.
  status = add_handler(unregister_, webview_, &ICoreWebView2::add_WindowCloseRequested,
                       &ICoreWebView2::remove_WindowCloseRequested,
                       WindowCloseRequested::create([this](ICoreWebView2*, IUnknown*) {
                         if (host_) PostMessageW(host_.get(), WM_CLOSE, 0, 0);
                         return S_OK;
                       }));
  if (!status) return status;

  using WebResourceRequested = EventHandler<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2,
                                            ICoreWebView2WebResourceRequestedEventArgs>;
  status = add_handler(
      unregister_, webview_, &ICoreWebView2::add_WebResourceRequested, &ICoreWebView2::remove_WebResourceRequested,
      WebResourceRequested::create([this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
        if (args != nullptr) answer_resource_request(*args);
        return S_OK;
      }));
  if (!status) return status;
  if (status = add_resource_filters(); !status) return status;

  using WebMessageReceived =
      EventHandler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2, ICoreWebView2WebMessageReceivedEventArgs>;
  status = add_handler(
      unregister_, webview_, &ICoreWebView2::add_WebMessageReceived, &ICoreWebView2::remove_WebMessageReceived,
      WebMessageReceived::create([this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
        if (args != nullptr) top_level_message(*args);
        return S_OK;
      }));
  if (!status) return status;

  using FullScreenChanged = EventHandler<ICoreWebView2ContainsFullScreenElementChangedEventHandler, ICoreWebView2, IUnknown>;
  // Without a handler the page's full-screen element only fills the web view: the window itself
  // covers the monitor while the page holds one, as a browser tab's full screen does.
  status = add_handler(unregister_, webview_, &ICoreWebView2::add_ContainsFullScreenElementChanged,
                       &ICoreWebView2::remove_ContainsFullScreenElementChanged,
                       FullScreenChanged::create([this](ICoreWebView2* sender, IUnknown*) {
                         BOOL contains = FALSE;
                         if (sender == nullptr || FAILED(sender->get_ContainsFullScreenElement(&contains))) return S_OK;
                         if (options_.full_screen_changed) options_.full_screen_changed(contains != FALSE);
                         return S_OK;
                       }));
  if (!status) return status;

  using ProcessFailed =
      EventHandler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2, ICoreWebView2ProcessFailedEventArgs>;
  // An ended browser process closes the web view for good: a new one is made. The page's renderer is
  // the page recovery's; every other kind the runtime recovers from by itself.
  status = add_handler(unregister_, webview_, &ICoreWebView2::add_ProcessFailed, &ICoreWebView2::remove_ProcessFailed,
                       ProcessFailed::create([this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                         COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
                         if (args == nullptr || FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
                         if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
                           browser_process_exited();
                         } else if (recovery_) {
                           recovery_->process_failed(kind);
                         }
                         return S_OK;
                       }));
  if (!status) return status;

  // The frames' own message channels (the top-level document's is the web view's, above).
  const ComPtr<ICoreWebView2_4> webview4 = webview_.query<ICoreWebView2_4>();
  if (!webview4) return {};
  frames_ = std::make_unique<FrameBridges>(
      [this](ICoreWebView2WebMessageReceivedEventArgs& args, std::function<void(const std::wstring&)> run_in_frame) {
        // The frame's own event says the message is the frame's, also if the web view's came first.
        for (TopLevelMessage& message : top_level_messages_) {
          if (message.args.get() == &args) message.frames_own = true;
        }
        bridge_message(args, std::move(run_in_frame));
      });
  using FrameCreated = EventHandler<ICoreWebView2FrameCreatedEventHandler, ICoreWebView2, ICoreWebView2FrameCreatedEventArgs>;
  return add_handler(unregister_, webview4, &ICoreWebView2_4::add_FrameCreated, &ICoreWebView2_4::remove_FrameCreated,
                     FrameCreated::create([this](ICoreWebView2*, ICoreWebView2FrameCreatedEventArgs* args) {
                       ComPtr<ICoreWebView2Frame> frame;
                       if (frames_ && args != nullptr && SUCCEEDED(args->get_Frame(frame.put()))) frames_->follow(frame.get());
                       return S_OK;
                     }));
}

// A dialog the page opens. The orderly close answers the leave question itself, "Leave", so that the
// page's pagehide and unload run; every other dialog is the player's, shown once the runtime's call
// has returned (the page waits for the deferral meanwhile).
void WebView::script_dialog_opening(ICoreWebView2ScriptDialogOpeningEventArgs& args) {
  COREWEBVIEW2_SCRIPT_DIALOG_KIND kind = COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT;
  if (FAILED(args.get_Kind(&kind))) return;
  if (on_left_) {
    // A closing page's dialogs are not shown, as a closed tab's are not: the leave question is
    // answered Leave, the rest Cancel.
    if (kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD) (void)args.Accept();
    return;
  }
  PendingScriptDialog dialog{ComPtr<ICoreWebView2ScriptDialogOpeningEventArgs>::share(&args), {}, kind, "null", {}, {}};
  wchar_t* raw = nullptr;
  if (SUCCEEDED(args.get_Uri(&raw))) dialog.origin = detail::document_origin(utf8_of(CoTaskString(raw)));
  raw = nullptr;
  if (SUCCEEDED(args.get_Message(&raw))) {
    const CoTaskString message(raw);
    if (message) dialog.message = message.get();
  }
  raw = nullptr;
  if (SUCCEEDED(args.get_DefaultText(&raw))) {
    const CoTaskString text(raw);
    if (text) dialog.default_text = text.get();
  }
  // Without a deferral the dialog would have to be shown inside the runtime's call: it is answered
  // Cancel (Stay) instead.
  if (FAILED(args.GetDeferral(dialog.deferral.put())) || !dialog.deferral || !host_) {
    log::warning("a script dialog of the page was answered Cancel: it could not be deferred");
    return;
  }
  script_dialogs_.push_back(std::move(dialog));
  if (PostMessageW(host_.get(), script_dialog_message, 0, 0) == FALSE) {
    (void)script_dialogs_.back().deferral->Complete();
    script_dialogs_.pop_back();
  }
}

void WebView::show_script_dialog() {
  if (script_dialogs_.empty() || !host_) return;
  const PendingScriptDialog dialog = std::move(script_dialogs_.front());
  script_dialogs_.pop_front();
  ScriptDialogRequest request;
  request.kind = dialog.kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM        ? ScriptDialogKind::confirm
                 : dialog.kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT       ? ScriptDialogKind::prompt
                 : dialog.kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD ? ScriptDialogKind::leave_page
                                                                               : ScriptDialogKind::alert;
  request.origin = dialog.origin;
  request.message = dialog.message;
  request.default_text = dialog.default_text;
  // Nothing of this object is used once the dialog's loop has run: the window may have closed meanwhile.
  const ScriptDialogAnswer answer = ask_script_dialog(GetAncestor(host_.get(), GA_ROOT), request);
  if (answer.accepted) {
    if (request.kind == ScriptDialogKind::prompt) (void)dialog.args->put_ResultText(answer.text.c_str());
    (void)dialog.args->Accept();
  }
  (void)dialog.deferral->Complete();
}

// The web view's own WebMessageReceived is the top-level document's (documented so); where the runtime
// also raises it for a frame's message, that frame's own event follows with the same arguments. So the
// message is judged once the runtime's call has returned: by the frame's handler if its event came,
// otherwise here, in the top-level document. Its address (Source) decides nothing: it changes with the
// document's fragment and history.pushState, and the web view's Source follows only later.
void WebView::top_level_message(ICoreWebView2WebMessageReceivedEventArgs& args) {
  if (!webview_ || !host_) return;
  top_level_messages_.push_back({ComPtr<ICoreWebView2WebMessageReceivedEventArgs>::share(&args), false});
  if (PostMessageW(host_.get(), top_level_message_message, 0, 0) == FALSE) answer_top_level_message();
}

void WebView::answer_top_level_message() {
  if (top_level_messages_.empty()) return;
  const TopLevelMessage message = std::move(top_level_messages_.front());
  top_level_messages_.pop_front();
  const ComPtr<ICoreWebView2> webview = webview_;
  if (message.frames_own || !webview) return;
  bridge_message(*message.args.get(),
                 [webview](const std::wstring& script) { (void)webview->ExecuteScript(script.c_str(), nullptr); });
}

// A text from a document's message channel, with that document's origin as the runtime reports it;
// the answer runs in the same document through `run_in_sender`.
void WebView::bridge_message(ICoreWebView2WebMessageReceivedEventArgs& args,
                             std::function<void(const std::wstring& script)> run_in_sender) {
  wchar_t* raw_text = nullptr;
  const HRESULT read = args.TryGetWebMessageAsString(&raw_text);
  const CoTaskString text(raw_text);
  if (FAILED(read)) return;  // not a string: nothing the bridge understands
  wchar_t* raw_source = nullptr;
  const HRESULT sourced = args.get_Source(&raw_source);
  const CoTaskString source(raw_source);
  const std::string frame_origin = SUCCEEDED(sourced) ? detail::document_origin(utf8_of(source)) : "null";
  options_.events->page_bridge().on_message(utf8_of(text), detail::RequestSource{origin_, frame_origin, options_.label},
                                    [run = std::move(run_in_sender)](std::string script) { run(to_wide(script)); });
}

// One filter per local scheme, for all resource contexts, and for every request-source kind where the
// runtime distinguishes them (ICoreWebView2_22).
Status WebView::add_resource_filters() {
  const ComPtr<ICoreWebView2_22> webview22 = webview_.query<ICoreWebView2_22>();
  for (const detail::LocalScheme& scheme : options_.events->page_bridge().local_schemes()) {
    const std::wstring filter = to_wide(detail::local_scheme_filter(scheme.name));
    const HRESULT result =
        webview22 ? webview22->AddWebResourceRequestedFilterWithRequestSourceKinds(
                        filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL)
                  : webview_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    if (FAILED(result)) return webview_error(result);
  }
  return {};
}

void WebView::answer_resource_request(ICoreWebView2WebResourceRequestedEventArgs& args) {
  const ComPtr<ICoreWebView2WebResourceRequestedEventArgs> held = ComPtr<ICoreWebView2WebResourceRequestedEventArgs>::share(&args);
  const ComPtr<ICoreWebView2Environment> environment = environment_;
  const auto answer_now = [&](const HttpResponse& answer) {
    ComPtr<ICoreWebView2WebResourceResponse> response;
    if (SUCCEEDED(make_resource_response(*environment.get(), answer, response))) (void)args.put_Response(response.get());
  };
  const HttpResponse bad_request{400, {}, {}};

  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args.get_Request(request.put())) || !request) return answer_now(bad_request);
  std::optional<ReadRequest> read = read_resource_request(*request.get());
  const std::vector<detail::LocalScheme>& schemes = options_.events->page_bridge().local_schemes();
  const std::optional<std::size_t> index = read ? detail::find_local_scheme(read->request.url, schemes) : std::nullopt;
  if (!index) return answer_now(bad_request);
  read->request.url = detail::rewrite_local_address(read->request.url, schemes[*index].name);
  if (!detail::is_valid_scheme_request(read->request)) return answer_now(bad_request);

  // The server may answer after this call has returned: the deferral keeps the request open until then.
  ComPtr<ICoreWebView2Deferral> deferral;
  if (FAILED(args.GetDeferral(deferral.put()))) deferral.reset();
  auto answered = std::make_shared<bool>(false);
  schemes[*index].handler(read->request, detail::RequestSource{origin_, read->frame_origin, options_.label},
                          [held, environment, deferral, answered](HttpResponse answer) {
                            if (*answered) return;
                            *answered = true;
                            ComPtr<ICoreWebView2WebResourceResponse> response;
                            if (SUCCEEDED(make_resource_response(*environment.get(), answer, response))) {
                              (void)held->put_Response(response.get());
                            }
                            if (deferral) (void)deferral->Complete();
                          });
}

// The page runtime, then the message object; both are registered before navigation, which waits until
// the runtime has confirmed each.
Status WebView::add_initialisation_scripts(const std::weak_ptr<Build>& build) {
  detail::PageBridge& bridge = options_.events->page_bridge();
  const detail::PageScriptOptions script_options{"windows", detail::LocalSchemeForm::http_localhost,
                                                 "window.chrome.webview.postMessage.bind(window.chrome.webview)"};
  const std::wstring scripts[] = {to_wide(bridge.runtime_script(script_options)),
                                  to_wide(bridge.message_script(script_options))};
  auto waiting = std::make_shared<std::size_t>(std::size(scripts));
  using Added = Continuation<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, const wchar_t>;
  for (const std::wstring& script : scripts) {
    const ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> added =
        Added::create([this, build, waiting](HRESULT error, const wchar_t*) {
          if (build.expired()) return;
          if (FAILED(error)) return continue_later(build, [this, error] { finish_build(webview_error(error)); });
          if (--*waiting == 0) continue_later(build, [this, build] { navigate(build); });
        });
    if (HRESULT result = webview_->AddScriptToExecuteOnDocumentCreated(script.c_str(), added.get()); FAILED(result)) {
      return webview_error(result);
    }
  }
  return {};
}

// Our own windows around the web view, the host child and the top-level window, get our drop target,
// so that what is dropped where the page does not cover them (the window's frame, the empty window
// after a page's close request) is taken or refused as the shell does. The runtime's windows inside
// the host keep theirs: it is what lets a drag that starts inside the page end there, as in a browser
// tab (in the host's process too: the runtime's client library makes the hosting window there). The
// runtime's AllowExternalDrop stays at its default: set to FALSE it may block the page's own drags as
// well. Files that other programs drag onto the page are refused by the page runtime's drop guard
// (platform/js/drop_guard.js), in every document; text and links from them reach the page as in a
// browser tab.
void WebView::add_drop_target() {
  const auto report = [this](const detail::DragDropEvent& event) { options_.events->drag_drop(options_.label, event); };
  drop_targets_ = std::make_unique<DropTargets>(host_.get(), report);
  drop_targets_->register_on(host_.get());
  if (window_drop_target_) return;
  // The host lies at the top-level window's client origin: the reports' coordinates are the same.
  const HWND top_level = GetAncestor(host_.get(), GA_ROOT);
  window_drop_target_ = std::make_unique<DropTargets>(top_level, report);
  window_drop_target_->register_on(top_level);
}

LRESULT CALLBACK WebView::host_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* view = reinterpret_cast<WebView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_DESTROY) {
    if (view != nullptr) view->host_destroyed();
  } else if (message == rebuild_message) {
    if (view != nullptr) view->rebuild();
    return 0;
  } else if (message == keeps_stopping_message) {
    if (view != nullptr) view->keeps_stopping();
    return 0;
  } else if (message == WM_TIMER && wparam == leave_timer_id) {
    if (view != nullptr) view->page_left();
    return 0;
  } else if (message == continue_message) {
    if (view != nullptr) view->run_continuation();
    return 0;
  } else if (message == not_rebuilt_message) {
    if (view != nullptr) view->not_rebuilt();
    return 0;
  } else if (message == WM_TIMER && wparam == FailedLoadRetry::timer_id) {
    if (view != nullptr && view->retry_) view->retry_->timer();
    return 0;
  } else if (message == top_level_message_message) {
    if (view != nullptr) view->answer_top_level_message();
    return 0;
  } else if (message == script_dialog_message) {
    if (view != nullptr) view->show_script_dialog();
    return 0;
  } else if (message == network_changed_message) {
    if (view != nullptr && view->retry_) view->retry_->network_changed();
    return 0;
  } else if (message == WM_TIMER && wparam == PageRecovery::timer_id) {
    // Nothing of the view is used once this returns: the page's question may have outlived it.
    if (view != nullptr && view->recovery_) view->recovery_->timer();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// A page's close request (or the parent's teardown) destroys the host: the web view lets go of the
// handle at once and closes its controller, so that nothing later touches a dead or reused handle.
void WebView::host_destroyed() {
  network_changes_.reset();  // no notification is posted to the window from here on
  if (retry_) retry_->closing();
  SetWindowLongPtrW(host_.get(), GWLP_USERDATA, 0);
  (void)host_.release();
  finish_build(Error("failed to create webview: its window was closed"));
  release_web_view();
}

void WebView::release_web_view() {
  build_.reset();  // a build in progress is given up
  script_dialogs_.clear();  // their page is gone
  top_level_messages_.clear();
  continuations_.clear();
  if (recovery_) recovery_->web_view_replaced();  // nothing of the old page is asked about any more
  if (retry_) retry_->web_view_replaced();
  if (drop_targets_) drop_targets_->revoke();
  drop_targets_.reset();
  frames_.reset();
  for (const auto& remove : unregister_) remove();
  unregister_.clear();
  webview_.reset();
  if (controller_) (void)controller_->Close();
  controller_.reset();
}

WebView::~WebView() {
  network_changes_.reset();
  if (host_) SetWindowLongPtrW(host_.get(), GWLP_USERDATA, 0);
  window_drop_target_.reset();
  release_web_view();
  environment_.reset();
  host_.reset();
}

void WebView::resize(int width, int height) {
  if (!host_) return;
  MoveWindow(host_.get(), 0, 0, width, height, TRUE);
  if (controller_) (void)controller_->put_Bounds(RECT{0, 0, width, height});
}

void WebView::parent_moved() {
  if (controller_) (void)controller_->NotifyParentWindowPositionChanged();
}

void WebView::theme_changed() {
  if (webview_) (void)apply_colour_scheme();
}

void WebView::browser_process_exited() {
  if (!host_) return;
  // A page that was leaving is gone with its browser process: the close goes on.
  if (on_left_) return continue_leave_from_loop();
  make_again_from_loop();
}

// A hung page that the player's Reload did not bring back gets a new web view, as a browser process
// that ended does, and counts as one more such end. A page that is leaving is closed anyway.
void WebView::page_not_brought_back() {
  if (!host_ || on_left_) return;
  make_again_from_loop();
}

// The runtime raised the event from inside a call of its own: what follows is done once that call has
// returned, from our own message. One failure reported again before that message ran counts once.
void WebView::make_again_from_loop() {
  if (failure_posted_) return;
  const bool again = recent_failures_.recover_at(detail::RecentFailures::Clock::now());
  failure_posted_ = PostMessageW(host_.get(), again ? rebuild_message : keeps_stopping_message, 0, 0) != FALSE;
}

// The same web view as before in the same host window: a new environment (the old one's browser process
// is gone, or its page would not come back), its controller, settings, colour scheme, handlers,
// filters, scripts and drop target, at the game address, shown or hidden and focused as the window is
// now. A build still going (its browser process ended too) is given up for this one.
void WebView::rebuild() {
  failure_posted_ = false;
  release_web_view();
  environment_.reset();
  visible_ = true;  // as a new controller starts
  // The page that held a full-screen element is gone with it.
  if (options_.full_screen_changed) options_.full_screen_changed(false);
  start_build([this](Status status) {
    if (!host_) return;  // the window was closed meanwhile: the program ends as closed
    if (!status) {
      // The dialog comes from a message of its own, once this step of the build has returned.
      not_rebuilt_reason_ = status.error().text();
      failure_posted_ = PostMessageW(host_.get(), not_rebuilt_message, 0, 0) != FALSE;
      return;
    }
    if (!wanted_visible_) set_visible(false);
    if (GetForegroundWindow() == GetAncestor(host_.get(), GA_ROOT)) move_focus();
  });
}

void WebView::not_rebuilt() {
  release_web_view();
  show_web_view_stopped_dialog(false);
  fatal("the web view could not be started again: " + not_rebuilt_reason_);
}

void WebView::keeps_stopping() {
  release_web_view();
  show_web_view_stopped_dialog(true);
  fatal("the web view keeps stopping: its browser process ended or its page stayed unresponsive " +
        std::to_string(rebuilds_per_minute + 1) + " times within a minute");
}

// The runtime refuses MoveFocus (E_INVALIDARG) while the controller is not visible.
void WebView::move_focus() {
  if (!controller_) return;
  if (!visible_) {
    focus_when_visible_ = true;
    return;
  }
  focus_when_visible_ = false;
  (void)controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void WebView::set_visible(bool visible) {
  wanted_visible_ = visible;
  if (!controller_ || visible == visible_) return;
  if (SUCCEEDED(controller_->put_IsVisible(visible ? TRUE : FALSE))) visible_ = visible;
  // Shown again: the focus asked for meanwhile, if the window still holds the foreground.
  if (visible_ && focus_when_visible_) {
    focus_when_visible_ = false;
    if (host_ && GetForegroundWindow() == GetAncestor(host_.get(), GA_ROOT)) move_focus();
  }
}

}  // namespace platform::win32
