/*
 * Plays the browser environment for tests: it logs the calls it gets, makes controllers and web
 * resource responses, and answers E_NOTIMPL for the creation calls it does not support. Both ways
 * to create a plain controller meet in create_controller, which gathers the profile, checks the
 * arguments and builds the controller at once. The result then goes through complete_later, so the
 * handler runs from a posted call and not inside the creation call. An environment is tied to the
 * browser process generation it was made in and refuses new controllers once that number has
 * changed.
 */
#include "environment.hpp"

#include <cstdlib>
#include <thread>

#include "com_object.hpp"
#include "controller.hpp"
#include "controller_options.hpp"
#include "event_args.hpp"
#include "event_registry.hpp"
#include "process_failure.hpp"
#include "post_to_thread.hpp"
#include "runtime_version.hpp"

namespace fake_webview2 {
namespace {

using namespace webview2;

// Completes a controller creation as the runtime does: later, on the thread that asked, so our side
// has to pump its messages while it waits.
HRESULT complete_later(CallRecord& record, ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> handler,
                       ComPtr<ICoreWebView2Controller> controller) {
  // Captures counted references by value, because the caller's own pointers may be gone by the
  // time this runs. The handler is told S_OK every time: failures found earlier are returned by
  // the creation call itself and never reach this point.
  auto complete = [handler, controller] {
    CallRecord callback = CallRecord::callback("ICoreWebView2CreateCoreWebView2ControllerCompletedHandler.Invoke");
    callback.hresult("errorCode", S_OK);
    callback.object("result", controller.get());
    // The callback's record ends with whatever HRESULT the handler returned from Invoke.
    callback.finish(handler->Invoke(S_OK, controller.get()));
  };
  // A test may make the runtime slow to create the controller, so that our side waits (pumping its
  // messages) for that long.
  char delay_text[16] = {};
  const DWORD length = GetEnvironmentVariableA("TALVENOR_FAKE_WEBVIEW2_CONTROLLER_DELAY_MS", delay_text, sizeof delay_text);
  // The length is 0 when the variable is unset, and at least the buffer size when the text does
  // not fit; both mean no delay. A value of 250 gives length 3 and a wait of 250 ms, while text
  // that does not start with a number parses as 0 and takes the direct path below.
  const DWORD delay_ms = length > 0 && length < sizeof delay_text ? std::strtoul(delay_text, nullptr, 10) : 0;
  // post_from_any_thread is called in the capture list, so it still runs on the asking thread and
  // can tie the post to that thread. Calling it inside the lambda body would run it on the worker
  // instead.
  if (delay_ms > 0) {
    // The completion's references move through the thread untouched and are released on ours.
    std::thread([post = post_from_any_thread(), complete = std::move(complete), delay_ms]() mutable {
      // The wait happens on the worker, which leaves the asking thread free to pump messages.
      Sleep(delay_ms);
      post(std::move(complete));
    }).detach();
    // Returns while the worker is still sleeping, so S_OK here means only that the creation was
    // accepted.
    return record.finish(S_OK);
  }
  // Without a delay the completion is still posted and not called directly, so the handler cannot
  // run before the creation call has returned.
  const bool posted = post_to_calling_thread(complete);
  return record.finish(posted ? S_OK : HRESULT_FROM_WIN32(GetLastError()));
}

// The one object behind all the environment interfaces: the class derives from the newest of them,
// and the constructor lists the ids it answers to, from the first up to
// ICoreWebView2Environment10.
class Environment final : public ComObject<ICoreWebView2Environment10> {
 public:
  explicit Environment(std::wstring user_data_folder)
      : ComObject("ICoreWebView2Environment",
                  {IID_IUnknown, ICoreWebView2Environment::iid, ICoreWebView2Environment2::iid,
                   ICoreWebView2Environment3::iid, ICoreWebView2Environment4::iid, ICoreWebView2Environment5::iid,
                   ICoreWebView2Environment6::iid, ICoreWebView2Environment7::iid, ICoreWebView2Environment8::iid,
                   ICoreWebView2Environment9::iid, ICoreWebView2Environment10::iid}),
        user_data_folder_(std::move(user_data_folder)) {}

  // ICoreWebView2Environment
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    CallRecord record("ICoreWebView2Environment.CreateCoreWebView2Controller");
    record.object("parentWindow", parentWindow);
    // Null options mean the default profile: an empty name and private mode off. The log record
    // then has no options entry.
    return create_controller(record, parentWindow, nullptr, handler);
  }
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* versionInfo) override {
    CallRecord record("ICoreWebView2Environment.get_BrowserVersionString");
    return record.finish(copy_to_caller(runtime_version_text, versionInfo));
  }

  // ICoreWebView2Environment7
  HRESULT STDMETHODCALLTYPE get_UserDataFolder(LPWSTR* value) override {
    CallRecord record("ICoreWebView2Environment7.get_UserDataFolder");
    return record.finish(copy_to_caller(user_data_folder_, value));
  }

  // ICoreWebView2Environment10
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** value) override {
    CallRecord record("ICoreWebView2Environment10.CreateCoreWebView2ControllerOptions");
    if (value == nullptr) return record.finish(E_POINTER);
    // Each call makes a fresh options object, so changes to one do not show in another.
    copy_to(make_controller_options(), value);
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE
  CreateCoreWebView2ControllerWithOptions(HWND ParentWindow, ICoreWebView2ControllerOptions* options,
                                          ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    CallRecord record("ICoreWebView2Environment10.CreateCoreWebView2ControllerWithOptions");
    record.object("ParentWindow", ParentWindow);
    return create_controller(record, ParentWindow, options, handler);
  }

  // Event registrations, and the slots the stand-in does not implement (yet), in vtable order.
  // ICoreWebView2Environment
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(::IStream* content, int statusCode, LPCWSTR reasonPhrase,
                                                      LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override {
    CallRecord record("ICoreWebView2Environment.CreateWebResourceResponse");
    record.object("content", content)
        .arg("statusCode", static_cast<int>(statusCode))
        .arg("reasonPhrase", reasonPhrase)
        .arg("headers", headers);
    if (response == nullptr) return record.finish(E_POINTER);
    // The log above keeps the arguments as they were passed, null included, while the response
    // itself gets empty text for a null reason or null headers. The header text is split into name
    // and value pairs here, once, so the response holds a list and not the raw block.
    copy_to(make_resource_response(ComPtr<IStream>::share(content), statusCode, reasonPhrase != nullptr ? reasonPhrase : L"",
                                   parse_header_block(headers != nullptr ? headers : L"")),
            response);
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(
      ICoreWebView2NewBrowserVersionAvailableEventHandler* eventHandler, EventRegistrationToken* token) override {
    // The three events of this class share one registry, which is told the full method name on
    // each call.
    return events_.add("ICoreWebView2Environment.add_NewBrowserVersionAvailable", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2Environment.remove_NewBrowserVersionAvailable", token);
  }
  // ICoreWebView2Environment2
  HRESULT STDMETHODCALLTYPE CreateWebResourceRequest(LPCWSTR uri, LPCWSTR Method, ::IStream* postData, LPCWSTR Headers,
                                                     ICoreWebView2WebResourceRequest** /*value*/) override {
    return CallRecord("ICoreWebView2Environment2.CreateWebResourceRequest")
        .arg("uri", uri)
        .arg("Method", Method)
        .object("postData", postData)
        .arg("Headers", Headers)
        .finish(E_NOTIMPL);
  }
  // ICoreWebView2Environment3
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionController(
      HWND ParentWindow, ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler* handler) override {
    return CallRecord("ICoreWebView2Environment3.CreateCoreWebView2CompositionController")
        .object("ParentWindow", ParentWindow)
        .object("handler", handler)
        .finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2PointerInfo(ICoreWebView2PointerInfo** /*value*/) override {
    return CallRecord("ICoreWebView2Environment3.CreateCoreWebView2PointerInfo").finish(E_NOTIMPL);
  }
  // ICoreWebView2Environment4
  HRESULT STDMETHODCALLTYPE GetAutomationProviderForWindow(HWND hwnd, ::IUnknown** /*value*/) override {
    return CallRecord("ICoreWebView2Environment4.GetAutomationProviderForWindow")
        .object("hwnd", hwnd)
        .finish(E_NOTIMPL);
  }
  // ICoreWebView2Environment5
  HRESULT STDMETHODCALLTYPE add_BrowserProcessExited(ICoreWebView2BrowserProcessExitedEventHandler* eventHandler,
                                                     EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2Environment5.add_BrowserProcessExited", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_BrowserProcessExited(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2Environment5.remove_BrowserProcessExited", token);
  }
  // ICoreWebView2Environment6
  HRESULT STDMETHODCALLTYPE CreatePrintSettings(ICoreWebView2PrintSettings** /*value*/) override {
    return CallRecord("ICoreWebView2Environment6.CreatePrintSettings").finish(E_NOTIMPL);
  }
  // ICoreWebView2Environment7
  // ICoreWebView2Environment8
  HRESULT STDMETHODCALLTYPE add_ProcessInfosChanged(ICoreWebView2ProcessInfosChangedEventHandler* eventHandler,
                                                    EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2Environment8.add_ProcessInfosChanged", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_ProcessInfosChanged(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2Environment8.remove_ProcessInfosChanged", token);
  }
  HRESULT STDMETHODCALLTYPE GetProcessInfos(ICoreWebView2ProcessInfoCollection** /*value*/) override {
    return CallRecord("ICoreWebView2Environment8.GetProcessInfos").finish(E_NOTIMPL);
  }
  // ICoreWebView2Environment9
  HRESULT STDMETHODCALLTYPE CreateContextMenuItem(LPCWSTR Label, ::IStream* iconStream,
                                                  COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND Kind,
                                                  ICoreWebView2ContextMenuItem** /*value*/) override {
    return CallRecord("ICoreWebView2Environment9.CreateContextMenuItem")
        .arg("Label", Label)
        .object("iconStream", iconStream)
        .arg("Kind", static_cast<int>(Kind))
        .finish(E_NOTIMPL);
  }
  // ICoreWebView2Environment10
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionControllerWithOptions(
      HWND ParentWindow, ICoreWebView2ControllerOptions* options,
      ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler* handler) override {
    return CallRecord("ICoreWebView2Environment10.CreateCoreWebView2CompositionControllerWithOptions")
        .object("ParentWindow", ParentWindow)
        .object("options", options)
        .object("handler", handler)
        .finish(E_NOTIMPL);
  }

 private:
  // The options are logged as what they hold ({"ProfileName":..., "IsInPrivateModeEnabled":...}).
  // Options of our own making are read directly; others through their interface, as the runtime
  // reads them.
  HRESULT create_controller(CallRecord& record, HWND parent, ICoreWebView2ControllerOptions* options,
                            ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    // Starts from the defaults, which stay in place for each value that cannot be read from the
    // options.
    ProfileSetup profile{L"", false, user_data_folder_};
    // Reading our own options this way adds no getter calls to the log. The lookup is also empty
    // for null options, so the else branch has to test for null itself.
    if (const auto state = stand_in_options_state(options)) {
      profile.name = state->profile_name;
      profile.in_private_mode = state->in_private_mode;
    } else if (options != nullptr) {
      LPWSTR name = nullptr;
      if (SUCCEEDED(options->get_ProfileName(&name)) && name != nullptr) profile.name = name;
      // The getter hands over a string allocated with the COM task allocator, so it must be freed
      // here once copied. CoTaskMemFree accepts null, which covers a getter that failed and left
      // the pointer alone.
      CoTaskMemFree(name);
      BOOL in_private = FALSE;
      if (SUCCEEDED(options->get_IsInPrivateModeEnabled(&in_private))) profile.in_private_mode = in_private != FALSE;
    }
    if (options != nullptr) {
      JsonObject held;
      held.add("ProfileName", profile.name.c_str()).add("IsInPrivateModeEnabled", profile.in_private_mode);
      record.arg("options", held);
    }
    // The arguments are logged before the checks below, so a refused call still shows what it was
    // given. The checks run in a fixed order: a call with both a null handler and a bad parent
    // returns E_POINTER.
    record.object("handler", handler);
    if (handler == nullptr) return record.finish(E_POINTER);
    // Its browser process ended: the environment is of no use any more.
    if (browser_generation_ != browser_process_generation()) return record.finish(HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
    // IsWindow also rejects a handle whose window has already been destroyed.
    if (parent == nullptr || !IsWindow(parent)) return record.finish(E_INVALIDARG);
    // The controller exists from here on, before the handler hears of it. It is given a counted
    // reference to this environment and the profile gathered above.
    const auto controller = make_controller(parent, ComPtr<ICoreWebView2Environment>::share(this), profile);
    return complete_later(record, ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(handler),
                          controller);
  }

  std::wstring user_data_folder_;
  EventRegistry events_;
  // Taken once, when the environment is constructed. If it was made in generation 0 and the
  // process then fails and the number becomes 1, create_controller refuses, and a new environment
  // has to be made.
  unsigned browser_generation_ = browser_process_generation();
};

}  // namespace

ComPtr<ICoreWebView2Environment10> make_environment(std::wstring user_data_folder) {
  return ComPtr<ICoreWebView2Environment10>::adopt(new Environment(std::move(user_data_folder)));
}

}  // namespace fake_webview2
