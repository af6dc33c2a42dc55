/*
 * Plays the ICoreWebView2 object for tests: a host calls it through COM, and each slot either
 * answers with a small model of the runtime or returns E_NOTIMPL. The model's state is split:
 * page_ holds the document's address, scripts and filters, navigations_ carries a navigation
 * forward and holds answers back while a dialog is open, and events_ keeps the handlers for both.
 * Scripts are answered later by posted callbacks, never inside the call that hands them in. Test
 * commands arrive through page_ and reach the web view by a callback set in its constructor.
 * Closing is one-way: once closed_ is set, the modelled slots answer closed_error.
 */
#include "web_view.hpp"

#include <string>
#include <string_view>

#include "com_object.hpp"
#include "control_channel.hpp"
#include "event_args.hpp"
#include "event_registry.hpp"
#include "navigations.hpp"
#include "page_commands.hpp"
#include "post_to_thread.hpp"
#include "settings.hpp"
#include "win32/wide_string.hpp"

namespace fake_webview2 {
namespace {

using namespace webview2;
using platform::win32::to_wide;

// What the runtime answers once the web view's controller is closed.
const HRESULT closed_error = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

// `text` as a JSON string, as ExecuteScript answers a string.
std::wstring json_string(const std::wstring& text) {
  // Gives the text in quotes with an escape before each quote and backslash; other characters pass
  // unchanged. For example a"b\c becomes "a\"b\\c", and an empty text becomes a pair of quotes.
  std::wstring json = L"\"";
  for (const wchar_t c : text) {
    // The backslash is tested along with the quote: left alone, one standing before a quote in the
    // text would join with that quote's escape, and the string would end early.
    if (c == L'"' || c == L'\\') json += L'\\';
    json += c;
  }
  return json + L"\"";
}

// One object answers for the whole chain of interface versions. It owns its settings, profile,
// event registry, page and navigations, but not the window side, which it reaches through a weak
// pointer that has to be locked for each use.
class WebView final : public ComObject<WebViewObject> {
 public:
  // The list names the interfaces the object answers for, so a further version needs its iid here
  // as well as its slots below. page_ and navigations_ receive *this while it is still being
  // built, so their constructors may store the reference but must not call into it. The last
  // argument is a function, not a value: it reads settings_ when it is asked, so a change the host
  // makes to the script dialog setting later still counts.
  WebView(ComPtr<ICoreWebView2Environment> environment, const ProfileSetup& profile, std::shared_ptr<Surface> surface)
      : ComObject("ICoreWebView2",
                  {IID_IUnknown, ICoreWebView2::iid, ICoreWebView2_2::iid, ICoreWebView2_3::iid, ICoreWebView2_4::iid,
                   ICoreWebView2_5::iid, ICoreWebView2_6::iid, ICoreWebView2_7::iid, ICoreWebView2_8::iid,
                   ICoreWebView2_9::iid, ICoreWebView2_10::iid, ICoreWebView2_11::iid, ICoreWebView2_12::iid,
                   ICoreWebView2_13::iid, ICoreWebView2_14::iid, ICoreWebView2_15::iid, ICoreWebView2_16::iid,
                   ICoreWebView2_17::iid, ICoreWebView2_18::iid, ICoreWebView2_19::iid, ICoreWebView2_20::iid,
                   ICoreWebView2_21::iid, ICoreWebView2_22::iid}),
        environment_(std::move(environment)),
        settings_(make_settings()),
        profile_(make_profile(profile)),
        surface_(surface),
        page_(*this, events_, surface),
        navigations_(*this, events_, surface, [this] { return default_script_dialogs_enabled(settings_); }) {
    // The callback captures a bare this. page_ is a member, so a counted reference stored in it
    // would make the object keep itself alive. The bool that comes back says whether the command
    // was one of those handled here.
    page_.on_web_view_command([this](const Command& command) { return web_view_command(command); });
  }

  // closed_ is set first, so a call that comes back into this object while navigations_ and page_
  // wind down is already refused with closed_error. The event registry is left as it is on this
  // path; only the exit of the browser process closes it.
  void controller_closed() override {
    closed_ = true;
    navigations_.closed();
    page_.closed();
  }
  // Wraps the given function with the web view's own closing and leaves the whole with page_,
  // which decides when it runs. Nothing is closed by this call itself.
  void on_browser_process_exit(std::function<void()> close_controller) override {
    page_.on_browser_process_exit([this, close_controller] {
      // The controller goes first, while the web view still counts as open. The function may be
      // empty, and calling an empty std::function would throw. If it leads back to
      // controller_closed, the closed() calls below run a second time, so both have to bear being
      // repeated.
      if (close_controller) close_controller();
      closed_ = true;
      navigations_.closed();
      // Closed after navigations_ and before page_, both of which were built on this same
      // registry. Keep that in mind when either one is changed to raise something while it closes.
      events_.close();
      page_.closed();
    });
  }

  // ICoreWebView2: the slots the shell's web-view creation uses
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    // The modelled slots share this order: the record is opened before any check, so a refused
    // call is recorded too, then closed_ is tested, then the arguments. After closing, a null
    // pointer therefore gives closed_error and not E_POINTER.
    CallRecord record("ICoreWebView2.get_Settings");
    if (closed_) return record.finish(closed_error);
    if (settings == nullptr) return record.finish(E_POINTER);
    // settings_ is never replaced, so a host that asks twice works on the same settings object,
    // the one the script dialog check reads.
    copy_to(settings_, settings);
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
    CallRecord record("ICoreWebView2.get_Source");
    if (closed_) return record.finish(closed_error);
    // There is no null check here; the caller gets whatever copy_to_caller makes of the pointer.
    // The address is the one set by the latest Navigate, NavigateToString or page_navigates, and
    // it changes as soon as that call is made, not when the navigation completes.
    return record.finish(copy_to_caller(page_.document_address(), uri));
  }
  // Records the address and shows it; the stand-in loads nothing. The navigation commits and completes
  // later (navigations.hpp), or fails while the test has the network fail.
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    CallRecord record("ICoreWebView2.Navigate");
    record.arg("uri", uri);
    if (closed_) return record.finish(closed_error);
    // The null test has to stand before the dereference. An empty address is refused like a
    // missing one, and since this comes before anything is changed, a refused call leaves the
    // current document in place.
    if (uri == nullptr || *uri == L'\0') return record.finish(E_INVALIDARG);
    // The order matters: the address is stored first because started() below is given what page_
    // then holds, and the old document is replaced before the new navigation begins.
    page_.set_document_address(uri);
    page_.document_replaced("Navigate");
    // The lock fails once the window side is gone. Only the display is skipped then; the
    // navigation still starts and the host still gets S_OK.
    if (const auto surface = surface_.lock()) {
      surface->show_address(uri);
      surface->navigated();
    }
    // The flag tells a document given as text from one fetched by address: NavigateToString passes
    // true, the other callers pass false.
    navigations_.started(page_.document_address(), false);
    return record.finish(S_OK);
  }
  // A document made of the text, in a working renderer. Logged by length and SHA-256 (the text is
  // given out on the control channel, `page`); the source becomes about:blank.
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) override {
    CallRecord record("ICoreWebView2.NavigateToString");
    // A null text is left out of the record here because building a string view from a null
    // pointer is undefined. The call itself is refused only further down, after the check for a
    // closed web view.
    if (htmlContent != nullptr) {
      record.arg("htmlContent_length", static_cast<std::int64_t>(std::wstring_view(htmlContent).size()));
    }
    if (closed_) return record.finish(closed_error);
    // Only null is refused. An empty text is a valid document here, unlike the empty address that
    // Navigate turns away.
    if (htmlContent == nullptr) return record.finish(E_INVALIDARG);
    // A copy, because the host's buffer is only good for the length of the call. document_replaced
    // gets a pointer to this local, so it has to copy whatever it wants to keep past the return.
    const std::wstring html = htmlContent;
    page_.set_document_address(L"about:blank");
    page_.document_replaced("NavigateToString", &html);
    // The surface shows a fixed label here, while get_Source reports about:blank, so the two
    // differ on purpose after this call.
    if (const auto surface = surface_.lock()) surface->show_address(L"(a document given as text)");
    navigations_.started(page_.document_address(), true);
    return record.finish(S_OK);
  }
  // The current address again: the runtime's error page is over, and an unresponsive renderer too
  // unless the test made it one that stays hung (process_failure.cpp).
  HRESULT STDMETHODCALLTYPE Reload() override {
    CallRecord record("ICoreWebView2.Reload");
    if (closed_) return record.finish(closed_error);
    // Unlike Navigate, no address is set: the one page_ already holds is used again. After
    // NavigateToString that is about:blank, and it is then started as an ordinary address, without
    // the text.
    page_.document_replaced("Reload");
    if (const auto surface = surface_.lock()) surface->show_address(page_.document_address());
    navigations_.started(page_.document_address(), false);
    return record.finish(S_OK);
  }

  // ICoreWebView2_2
  HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment** environment) override {
    CallRecord record("ICoreWebView2_2.get_Environment");
    if (closed_) return record.finish(closed_error);
    if (environment == nullptr) return record.finish(E_POINTER);
    // Gives back the environment that was passed to make_web_view, held by this object for as long
    // as it lives.
    copy_to(environment_, environment);
    return record.finish(S_OK);
  }

  // ICoreWebView2_13
  HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile** value) override {
    CallRecord record("ICoreWebView2_13.get_Profile");
    if (closed_) return record.finish(closed_error);
    if (value == nullptr) return record.finish(E_POINTER);
    // The profile is made once, in the constructor, from the ProfileSetup given there. Asking
    // again gives the same one and does not read the setup anew.
    copy_to(profile_, value);
    return record.finish(S_OK);
  }

  // Event registrations, and the slots the stand-in does not implement (yet), in vtable order.
  // ICoreWebView2
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* eventHandler,
                                                   EventRegistrationToken* token) override {
    // The add and remove slots only forward to events_ and do not test closed_ themselves; what
    // happens after closing is up to the registry. Apart from the handler's type, the name is all
    // that tells the registry which event is meant, so a copied slot with a stale name would
    // register for the wrong event. The order of these overrides is for the reader alone: the
    // vtable follows the interface declarations.
    return events_.add("ICoreWebView2.add_NavigationStarting", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2.remove_NavigationStarting", token);
  }
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* eventHandler,
                                               EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2.add_ContentLoading", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2.remove_ContentLoading", token);
  }
  HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler* eventHandler,
                                              EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2.add_SourceChanged", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2.remove_SourceChanged", token);
  }
  HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler* eventHandler,
                                               EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2.add_HistoryChanged", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2.remove_HistoryChanged", token);
  }
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* eventHandler,
                                                    EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2.add_NavigationCompleted", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2.remove_NavigationCompleted", token);
  }
  // Takes the same handler type as add_NavigationStarting, so the compiler cannot notice a mix-up
  // of the two. Only the name passed on keeps frame navigations apart from those of the page; the
  // same holds for FrameNavigationCompleted below.
  HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* eventHandler,
                                                        EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2.add_FrameNavigationStarting", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2.remove_FrameNavigationStarting", token);
  }
  HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* eventHandler,
                                                         EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2.add_FrameNavigationCompleted", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2.remove_FrameNavigationCompleted", token);
  }
  HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler* eventHandler,
                                                    EventRegistrationToken* token) override {
    // Handlers added here are called by script_dialog further down, which raises the event through
    // the same registry, and only while the default script dialogs are switched off.
    return events_.add("ICoreWebView2.add_ScriptDialogOpening", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2.remove_ScriptDialogOpening", token);
  }
  HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* eventHandler,
                                                    EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2.add_PermissionRequested", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2.remove_PermissionRequested", token);
  }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* eventHandler,
                                              EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2.add_ProcessFailed", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2.remove_ProcessFailed", token);
  }
  // The script's text is kept for the control channel only: the log names its length and SHA-256, so
  // that nothing secret a script carries reaches a file.
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    CallRecord record("ICoreWebView2.AddScriptToExecuteOnDocumentCreated");
    describe_script(record, javaScript);
    record.object("handler", handler);
    // Both refusals come before add_script, so a refused call leaves no script behind and uses up
    // no id.
    if (closed_) return record.finish(closed_error);
    if (javaScript == nullptr) return record.finish(E_INVALIDARG);
    // The id is the number page_ gives back with a prefix, so a returned 3 becomes script-3. It is
    // made before the handler is looked at, and so it is recorded even when nobody waits for it.
    const std::wstring id = L"script-" + std::to_wstring(page_.add_script(javaScript));
    record.arg("id", id.c_str());
    // A missing handler is no error: the script stays added, and the host just does not learn the
    // id.
    if (handler == nullptr) return record.finish(S_OK);
    // The posted work runs after this call has returned, when the host may already have released
    // its own reference. The ComPtr keeps the handler alive until then, and the lambda copies the
    // id for the same reason.
    const auto completed = ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::share(handler);
    // Completed later, as the runtime does once its renderer has the script.
    const bool posted = post_to_calling_thread([completed, id] {
      CallRecord callback = CallRecord::callback("ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler.Invoke");
      callback.hresult("errorCode", S_OK).arg("result", id.c_str());
      // The pointer to the id is good only while Invoke runs, as usual for a string passed into a
      // COM callback. What the handler returns goes into the record of the callback and has no
      // other effect here.
      callback.finish(completed->Invoke(S_OK, id.c_str()));
    });
    // GetLastError is read before finish is entered, so nothing finish does can replace the code.
    // The script has been added by then and stays added even when the post failed and the host
    // sees an error.
    return record.finish(posted ? S_OK : HRESULT_FROM_WIN32(GetLastError()));
  }
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override {
    // The pattern for slots without a model: the arguments are recorded and E_NOTIMPL is returned.
    // closed_ is not consulted, so the answer is the same before and after closing.
    return CallRecord("ICoreWebView2.RemoveScriptToExecuteOnDocumentCreated").arg("id", id).finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR javaScript,
                                          ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
    CallRecord record("ICoreWebView2.ExecuteScript");
    describe_script(record, javaScript);
    record.object("handler", handler);
    if (closed_) return record.finish(closed_error);
    if (javaScript == nullptr) return record.finish(E_INVALIDARG);
    // Kept even when there is no handler, so a script sent without waiting for its result can
    // still be found by a test.
    page_.add_executed_script(javaScript);
    if (handler == nullptr) return record.finish(S_OK);
    // Answered later, by the document the script runs in: once NavigationStarting has passed, the new
    // one (it may answer before the old one's pagehide and unload have run). A page held by a dialog
    // answers once the dialog is answered, and a renderer answers only while it runs scripts (a hung
    // one does not). The stand-in runs no script: it answers the expressions it models, the
    // document's address and a whole number, and null for every other script.
    const auto completed = ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>::share(handler);
    // The answer may come long after this call, so the lambda holds a counted reference to the web
    // view. Without it, a host that releases the web view in between would leave the lambda with a
    // dead pointer.
    const auto self = ComPtr<WebView>::share(this);
    // The host's string need not outlive the call, so the text is copied before anything is
    // posted.
    const std::wstring script = javaScript;
    // Settled now and not when the answer is made. A navigation started between the call and the
    // callback therefore does not change which address document.URL gives.
    const std::wstring document = navigations_.script_document();
    const bool posted = post_to_calling_thread([self, completed, script, document] {
      const auto answer = [self, completed, script, document] {
        // closed_ is read when the answer is given, not when the script was handed in. A web view
        // closed in the meantime answers closed_error with the text null, so the handler still
        // gets a readable string along with the error.
        const HRESULT error = self->closed_ ? closed_error : S_OK;
        const std::wstring result = self->closed_ ? L"null" : self->evaluate(script, document);
        CallRecord callback = CallRecord::callback("ICoreWebView2ExecuteScriptCompletedHandler.Invoke");
        callback.hresult("errorCode", error).arg("resultObjectAsJson", result.c_str());
        callback.finish(completed->Invoke(error, result.c_str()));
      };
      // A closed web view answers at once. It must not go on to wait for a dialog or a renderer,
      // since neither may ever come free again.
      if (self->closed_) return answer();
      // Two waits in a row: first for an open dialog to be answered, then for a renderer that runs
      // scripts. Only the last step calls the handler. A wait stored in navigations_ or page_
      // holds a counted reference to the very object they belong to, so it has to be run or
      // dropped before the web view can go away.
      self->navigations_.when_unblocked([self, answer] { self->page_.when_renderer_runs_scripts(answer); });
    });
    return record.finish(posted ? S_OK : HRESULT_FROM_WIN32(GetLastError()));
  }
  HRESULT STDMETHODCALLTYPE CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT imageFormat,
                                           ::IStream* imageStream,
                                           ICoreWebView2CapturePreviewCompletedHandler* handler) override {
    // The completion handler is recorded but neither kept nor called. The returned E_NOTIMPL is
    // the only answer the host gets, and this goes for the other slots below that take a handler
    // and are not modelled.
    return CallRecord("ICoreWebView2.CapturePreview")
        .arg("imageFormat", static_cast<int>(imageFormat))
        .object("imageStream", imageStream)
        .object("handler", handler)
        .finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR webMessageAsJson) override {
    return CallRecord("ICoreWebView2.PostWebMessageAsJson").arg("webMessageAsJson", webMessageAsJson).finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR webMessageAsString) override {
    return CallRecord("ICoreWebView2.PostWebMessageAsString")
        .arg("webMessageAsString", webMessageAsString)
        .finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                   EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2.add_WebMessageReceived", handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2.remove_WebMessageReceived", token);
  }
  HRESULT STDMETHODCALLTYPE
  CallDevToolsProtocolMethod(LPCWSTR methodName, LPCWSTR parametersAsJson,
                             ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) override {
    return CallRecord("ICoreWebView2.CallDevToolsProtocolMethod")
        .arg("methodName", methodName)
        .arg("parametersAsJson", parametersAsJson)
        .object("handler", handler)
        .finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* /*value*/) override {
    // The parameter has no name because it is never written: the host's variable keeps whatever it
    // held before. A caller has to look at the returned code, not at the value. The other getters
    // that return E_NOTIMPL do the same.
    return CallRecord("ICoreWebView2.get_BrowserProcessId").finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* /*canGoBack*/) override {
    // This class keeps only the current address, no list of earlier ones, so there is nothing from
    // which going back or forward could be answered.
    return CallRecord("ICoreWebView2.get_CanGoBack").finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* /*canGoForward*/) override {
    return CallRecord("ICoreWebView2.get_CanGoForward").finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE GoBack() override { return CallRecord("ICoreWebView2.GoBack").finish(E_NOTIMPL); }
  HRESULT STDMETHODCALLTYPE GoForward() override { return CallRecord("ICoreWebView2.GoForward").finish(E_NOTIMPL); }
  HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(
      LPCWSTR eventName, ICoreWebView2DevToolsProtocolEventReceiver** /*receiver*/) override {
    return CallRecord("ICoreWebView2.GetDevToolsProtocolEventReceiver").arg("eventName", eventName).finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE Stop() override { return CallRecord("ICoreWebView2.Stop").finish(E_NOTIMPL); }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* eventHandler,
                                                   EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2.add_NewWindowRequested", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2.remove_NewWindowRequested", token);
  }
  HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler* eventHandler,
                                                     EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2.add_DocumentTitleChanged", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2.remove_DocumentTitleChanged", token);
  }
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* /*title*/) override {
    return CallRecord("ICoreWebView2.get_DocumentTitle").finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, ::tagVARIANT* object_) override {
    return CallRecord("ICoreWebView2.AddHostObjectToScript")
        .arg("name", name)
        .object("object", object_)
        .finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) override {
    return CallRecord("ICoreWebView2.RemoveHostObjectFromScript").arg("name", name).finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override {
    return CallRecord("ICoreWebView2.OpenDevToolsWindow").finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
      ICoreWebView2ContainsFullScreenElementChangedEventHandler* eventHandler, EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2.add_ContainsFullScreenElementChanged", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2.remove_ContainsFullScreenElementChanged", token);
  }
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* containsFullScreenElement) override {
    // The state belongs to page_; this slot only reads it. The bool is turned into TRUE or FALSE,
    // and the same value is recorded as returned, so a test can compare what the host was told
    // with what it did next.
    CallRecord record("ICoreWebView2.get_ContainsFullScreenElement");
    if (closed_) return record.finish(closed_error);
    if (containsFullScreenElement == nullptr) return record.finish(E_POINTER);
    *containsFullScreenElement = page_.contains_full_screen_element() ? TRUE : FALSE;
    record.flag("returned", *containsFullScreenElement);
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* eventHandler,
                                                     EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2.add_WebResourceRequested", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2.remove_WebResourceRequested", token);
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                          COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) override {
    CallRecord record("ICoreWebView2.AddWebResourceRequestedFilter");
    record.arg("uri", uri).arg("resourceContext", static_cast<int>(resourceContext));
    if (closed_) return record.finish(closed_error);
    // Only null is refused here; an empty filter text is passed on to page_. Navigate is stricter
    // and refuses an empty address as well.
    if (uri == nullptr) return record.finish(E_INVALIDARG);
    // The older form of the call names no source kinds, so the document kind is filled in. It has
    // the same effect on page_ as the ICoreWebView2_22 form called with
    // COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT.
    page_.add_filter(uri, resourceContext, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT);
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE
  RemoveWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) override {
    // Nothing is taken out of page_: a filter added earlier stays in force after this call, and
    // the host learns so from E_NOTIMPL.
    return CallRecord("ICoreWebView2.RemoveWebResourceRequestedFilter")
        .arg("uri", uri)
        .arg("resourceContext", static_cast<int>(resourceContext))
        .finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* eventHandler,
                                                     EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2.add_WindowCloseRequested", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2.remove_WindowCloseRequested", token);
  }
  // ICoreWebView2_2
  HRESULT STDMETHODCALLTYPE add_WebResourceResponseReceived(
      ICoreWebView2WebResourceResponseReceivedEventHandler* eventHandler, EventRegistrationToken* token) override {
    // The prefix is the interface that introduced the slot, not the one the caller holds. A call
    // made through an ICoreWebView2_22 pointer is still named ICoreWebView2_2 here, so a test
    // should look for the introducing version.
    return events_.add("ICoreWebView2_2.add_WebResourceResponseReceived", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_WebResourceResponseReceived(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2_2.remove_WebResourceResponseReceived", token);
  }
  HRESULT STDMETHODCALLTYPE NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest* request) override {
    return CallRecord("ICoreWebView2_2.NavigateWithWebResourceRequest").object("request", request).finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(ICoreWebView2DOMContentLoadedEventHandler* eventHandler,
                                                 EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2_2.add_DOMContentLoaded", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2_2.remove_DOMContentLoaded", token);
  }
  HRESULT STDMETHODCALLTYPE get_CookieManager(ICoreWebView2CookieManager** /*cookieManager*/) override {
    return CallRecord("ICoreWebView2_2.get_CookieManager").finish(E_NOTIMPL);
  }
  // ICoreWebView2_3
  HRESULT STDMETHODCALLTYPE TrySuspend(ICoreWebView2TrySuspendCompletedHandler* handler) override {
    // Unlike ExecuteScript, nothing is posted, so a host waiting for the handler after this call
    // waits in vain.
    return CallRecord("ICoreWebView2_3.TrySuspend").object("handler", handler).finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE Resume() override { return CallRecord("ICoreWebView2_3.Resume").finish(E_NOTIMPL); }
  HRESULT STDMETHODCALLTYPE get_IsSuspended(BOOL* /*isSuspended*/) override {
    return CallRecord("ICoreWebView2_3.get_IsSuspended").finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(
      LPCWSTR hostName, LPCWSTR folderPath, COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND accessKind) override {
    return CallRecord("ICoreWebView2_3.SetVirtualHostNameToFolderMapping")
        .arg("hostName", hostName)
        .arg("folderPath", folderPath)
        .arg("accessKind", static_cast<int>(accessKind))
        .finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(LPCWSTR hostName) override {
    return CallRecord("ICoreWebView2_3.ClearVirtualHostNameToFolderMapping")
        .arg("hostName", hostName)
        .finish(E_NOTIMPL);
  }
  // ICoreWebView2_4
  HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameCreatedEventHandler* eventHandler,
                                             EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2_4.add_FrameCreated", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2_4.remove_FrameCreated", token);
  }
  HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* eventHandler,
                                                 EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2_4.add_DownloadStarting", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2_4.remove_DownloadStarting", token);
  }
  // ICoreWebView2_5
  HRESULT STDMETHODCALLTYPE add_ClientCertificateRequested(
      ICoreWebView2ClientCertificateRequestedEventHandler* eventHandler, EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2_5.add_ClientCertificateRequested", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_ClientCertificateRequested(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2_5.remove_ClientCertificateRequested", token);
  }
  // ICoreWebView2_6
  HRESULT STDMETHODCALLTYPE OpenTaskManagerWindow() override {
    return CallRecord("ICoreWebView2_6.OpenTaskManagerWindow").finish(E_NOTIMPL);
  }
  // ICoreWebView2_7
  HRESULT STDMETHODCALLTYPE PrintToPdf(LPCWSTR ResultFilePath, ICoreWebView2PrintSettings* printSettings,
                                       ICoreWebView2PrintToPdfCompletedHandler* handler) override {
    return CallRecord("ICoreWebView2_7.PrintToPdf")
        .arg("ResultFilePath", ResultFilePath)
        .object("printSettings", printSettings)
        .object("handler", handler)
        .finish(E_NOTIMPL);
  }
  // ICoreWebView2_8
  HRESULT STDMETHODCALLTYPE add_IsMutedChanged(ICoreWebView2IsMutedChangedEventHandler* eventHandler,
                                               EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2_8.add_IsMutedChanged", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_IsMutedChanged(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2_8.remove_IsMutedChanged", token);
  }
  HRESULT STDMETHODCALLTYPE get_IsMuted(BOOL* /*value*/) override {
    return CallRecord("ICoreWebView2_8.get_IsMuted").finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE put_IsMuted(BOOL value) override {
    // The value goes into the record and nowhere else. No muted state is kept, so there is nothing
    // get_IsMuted could hand back later, and this slot raises no IsMutedChanged.
    return CallRecord("ICoreWebView2_8.put_IsMuted").flag("value", value).finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE add_IsDocumentPlayingAudioChanged(
      ICoreWebView2IsDocumentPlayingAudioChangedEventHandler* eventHandler, EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2_8.add_IsDocumentPlayingAudioChanged", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_IsDocumentPlayingAudioChanged(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2_8.remove_IsDocumentPlayingAudioChanged", token);
  }
  HRESULT STDMETHODCALLTYPE get_IsDocumentPlayingAudio(BOOL* /*value*/) override {
    return CallRecord("ICoreWebView2_8.get_IsDocumentPlayingAudio").finish(E_NOTIMPL);
  }
  // ICoreWebView2_9
  HRESULT STDMETHODCALLTYPE add_IsDefaultDownloadDialogOpenChanged(
      ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler* handler, EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2_9.add_IsDefaultDownloadDialogOpenChanged", handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_IsDefaultDownloadDialogOpenChanged(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2_9.remove_IsDefaultDownloadDialogOpenChanged", token);
  }
  HRESULT STDMETHODCALLTYPE get_IsDefaultDownloadDialogOpen(BOOL* /*value*/) override {
    return CallRecord("ICoreWebView2_9.get_IsDefaultDownloadDialogOpen").finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE OpenDefaultDownloadDialog() override {
    return CallRecord("ICoreWebView2_9.OpenDefaultDownloadDialog").finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE CloseDefaultDownloadDialog() override {
    return CallRecord("ICoreWebView2_9.CloseDefaultDownloadDialog").finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE
  get_DefaultDownloadDialogCornerAlignment(COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT* /*value*/) override {
    return CallRecord("ICoreWebView2_9.get_DefaultDownloadDialogCornerAlignment").finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE
  put_DefaultDownloadDialogCornerAlignment(COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT value) override {
    // Enum arguments are recorded as their numbers, here and in the other slots, so a test
    // compares with the numeric value and not with the constant's name.
    return CallRecord("ICoreWebView2_9.put_DefaultDownloadDialogCornerAlignment")
        .arg("value", static_cast<int>(value))
        .finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogMargin(POINT* /*value*/) override {
    return CallRecord("ICoreWebView2_9.get_DefaultDownloadDialogMargin").finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogMargin(POINT value) override {
    return CallRecord("ICoreWebView2_9.put_DefaultDownloadDialogMargin").arg("value", value).finish(E_NOTIMPL);
  }
  // ICoreWebView2_10
  HRESULT STDMETHODCALLTYPE add_BasicAuthenticationRequested(
      ICoreWebView2BasicAuthenticationRequestedEventHandler* eventHandler, EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2_10.add_BasicAuthenticationRequested", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_BasicAuthenticationRequested(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2_10.remove_BasicAuthenticationRequested", token);
  }
  // ICoreWebView2_11
  HRESULT STDMETHODCALLTYPE
  CallDevToolsProtocolMethodForSession(LPCWSTR sessionId, LPCWSTR methodName, LPCWSTR parametersAsJson,
                                       ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) override {
    return CallRecord("ICoreWebView2_11.CallDevToolsProtocolMethodForSession")
        .arg("sessionId", sessionId)
        .arg("methodName", methodName)
        .arg("parametersAsJson", parametersAsJson)
        .object("handler", handler)
        .finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE add_ContextMenuRequested(ICoreWebView2ContextMenuRequestedEventHandler* eventHandler,
                                                     EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2_11.add_ContextMenuRequested", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_ContextMenuRequested(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2_11.remove_ContextMenuRequested", token);
  }
  // ICoreWebView2_12
  HRESULT STDMETHODCALLTYPE add_StatusBarTextChanged(ICoreWebView2StatusBarTextChangedEventHandler* eventHandler,
                                                     EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2_12.add_StatusBarTextChanged", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_StatusBarTextChanged(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2_12.remove_StatusBarTextChanged", token);
  }
  HRESULT STDMETHODCALLTYPE get_StatusBarText(LPWSTR* /*value*/) override {
    return CallRecord("ICoreWebView2_12.get_StatusBarText").finish(E_NOTIMPL);
  }
  // ICoreWebView2_14
  HRESULT STDMETHODCALLTYPE add_ServerCertificateErrorDetected(
      ICoreWebView2ServerCertificateErrorDetectedEventHandler* eventHandler, EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2_14.add_ServerCertificateErrorDetected", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_ServerCertificateErrorDetected(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2_14.remove_ServerCertificateErrorDetected", token);
  }
  HRESULT STDMETHODCALLTYPE
  ClearServerCertificateErrorActions(ICoreWebView2ClearServerCertificateErrorActionsCompletedHandler* handler) override {
    // There is no store of certificate decisions in this class to clear. The call is still
    // recorded, so a test can tell that the host asked.
    return CallRecord("ICoreWebView2_14.ClearServerCertificateErrorActions").object("handler", handler).finish(E_NOTIMPL);
  }
  // ICoreWebView2_15
  HRESULT STDMETHODCALLTYPE add_FaviconChanged(ICoreWebView2FaviconChangedEventHandler* eventHandler,
                                               EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2_15.add_FaviconChanged", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_FaviconChanged(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2_15.remove_FaviconChanged", token);
  }
  HRESULT STDMETHODCALLTYPE get_FaviconUri(LPWSTR* /*value*/) override {
    return CallRecord("ICoreWebView2_15.get_FaviconUri").finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE GetFavicon(COREWEBVIEW2_FAVICON_IMAGE_FORMAT format,
                                       ICoreWebView2GetFaviconCompletedHandler* completedHandler) override {
    return CallRecord("ICoreWebView2_15.GetFavicon")
        .arg("format", static_cast<int>(format))
        .object("completedHandler", completedHandler)
        .finish(E_NOTIMPL);
  }
  // ICoreWebView2_16
  HRESULT STDMETHODCALLTYPE Print(ICoreWebView2PrintSettings* printSettings,
                                  ICoreWebView2PrintCompletedHandler* handler) override {
    return CallRecord("ICoreWebView2_16.Print").object("printSettings", printSettings).object("handler", handler).finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE ShowPrintUI(COREWEBVIEW2_PRINT_DIALOG_KIND printDialogKind) override {
    return CallRecord("ICoreWebView2_16.ShowPrintUI").arg("printDialogKind", static_cast<int>(printDialogKind)).finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE PrintToPdfStream(ICoreWebView2PrintSettings* printSettings,
                                             ICoreWebView2PrintToPdfStreamCompletedHandler* handler) override {
    return CallRecord("ICoreWebView2_16.PrintToPdfStream")
        .object("printSettings", printSettings)
        .object("handler", handler)
        .finish(E_NOTIMPL);
  }
  // ICoreWebView2_17
  HRESULT STDMETHODCALLTYPE PostSharedBufferToScript(ICoreWebView2SharedBuffer* sharedBuffer,
                                                     COREWEBVIEW2_SHARED_BUFFER_ACCESS access,
                                                     LPCWSTR additionalDataAsJson) override {
    return CallRecord("ICoreWebView2_17.PostSharedBufferToScript")
        .object("sharedBuffer", sharedBuffer)
        .arg("access", static_cast<int>(access))
        .arg("additionalDataAsJson", additionalDataAsJson)
        .finish(E_NOTIMPL);
  }
  // ICoreWebView2_18
  HRESULT STDMETHODCALLTYPE add_LaunchingExternalUriScheme(
      ICoreWebView2LaunchingExternalUriSchemeEventHandler* eventHandler, EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2_18.add_LaunchingExternalUriScheme", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_LaunchingExternalUriScheme(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2_18.remove_LaunchingExternalUriScheme", token);
  }
  // ICoreWebView2_19
  HRESULT STDMETHODCALLTYPE get_MemoryUsageTargetLevel(COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL* /*value*/) override {
    return CallRecord("ICoreWebView2_19.get_MemoryUsageTargetLevel").finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE put_MemoryUsageTargetLevel(COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL value) override {
    return CallRecord("ICoreWebView2_19.put_MemoryUsageTargetLevel").arg("value", static_cast<int>(value)).finish(E_NOTIMPL);
  }
  // ICoreWebView2_20
  HRESULT STDMETHODCALLTYPE get_FrameId(UINT32* /*value*/) override {
    return CallRecord("ICoreWebView2_20.get_FrameId").finish(E_NOTIMPL);
  }
  // ICoreWebView2_21
  HRESULT STDMETHODCALLTYPE ExecuteScriptWithResult(LPCWSTR javaScript,
                                                    ICoreWebView2ExecuteScriptWithResultCompletedHandler* handler) override {
    CallRecord record("ICoreWebView2_21.ExecuteScriptWithResult");
    // Goes through describe_script and not arg, in keeping with the rule above that a script's
    // text stays out of the log. A new slot that takes a script has to do the same. The text is
    // not handed to page_ either, unlike that of ExecuteScript.
    describe_script(record, javaScript);
    return record.object("handler", handler).finish(E_NOTIMPL);
  }
  // ICoreWebView2_22
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT ResourceContext,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS requestSourceKinds) override {
    CallRecord record("ICoreWebView2_22.AddWebResourceRequestedFilterWithRequestSourceKinds");
    record.arg("uri", uri)
        .arg("ResourceContext", static_cast<int>(ResourceContext))
        .arg("requestSourceKinds", static_cast<int>(requestSourceKinds));
    if (closed_) return record.finish(closed_error);
    if (uri == nullptr) return record.finish(E_INVALIDARG);
    // The source kinds are passed on as the host gave them, without a check for zero or for
    // unknown bits. AddWebResourceRequestedFilter ends in this same page_ call with a fixed kind.
    page_.add_filter(uri, ResourceContext, requestSourceKinds);
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT ResourceContext,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS requestSourceKinds) override {
    // As with the older form, the filter stays with page_, whichever of the two slots added it.
    return CallRecord("ICoreWebView2_22.RemoveWebResourceRequestedFilterWithRequestSourceKinds")
        .arg("uri", uri)
        .arg("ResourceContext", static_cast<int>(ResourceContext))
        .arg("requestSourceKinds", static_cast<int>(requestSourceKinds))
        .finish(E_NOTIMPL);
  }

 private:
  // What a script the stand-in models gives, as JSON: `document.URL` the address of the document it
  // runs in, a whole number itself (a host's probe whether the page runs scripts), anything else null.
  std::wstring evaluate(const std::wstring& script, const std::wstring& document) const {
    // The match is exact: document.URL with a space or a semicolon after it counts as an unknown
    // script and gives null. The address is the one captured when the script was handed in, and it
    // comes back as a quoted JSON string.
    if (script == L"document.URL") return json_string(document);
    // One to nine digits and nothing else. So 42 and 999999999 are answered with themselves, while
    // 1234567890 (ten digits), -1, 1.5 and an empty script all give null.
    const bool whole_number = !script.empty() && script.size() <= 9 &&
                              script.find_first_not_of(L"0123456789") == std::wstring::npos;
    // The number is returned without quotes: 42 gives the JSON number 42 and not a string.
    return whole_number ? script : L"null";
  }

  // The test's commands about the page's own navigations and dialogs (see README.md).
  bool web_view_command(const Command& command) {
    // The page's own move differs from a host's Navigate: it stores and shows the address and
    // starts the navigation, but calls neither document_replaced nor the surface's navigated(). It
    // is also the one caller here that passes a delay to started(), 3000 ms for slow and 0
    // otherwise.
    if (command.name == "page_navigates") {
      // The page goes to an address by itself (a link, location.href, the runtime's reload key).
      const std::wstring to = to_wide(argument(command, 0));
      JsonObject line = answer_line("page_navigates", command);
      // With the web view closed or the address empty nothing is changed, but the command still
      // counts as handled and its answer says started is false, so the test is not left waiting.
      if (!closed_ && !to.empty()) {
        page_.set_document_address(to);
        if (const auto surface = surface_.lock()) surface->show_address(to);
        // "slow": the server takes 3 s to answer, so that a later navigation replaces this one.
        navigations_.started(to, false, argument(command, 1) == "slow" ? 3000u : 0u);
      }
      line.add("started", !closed_ && !to.empty());
      finish(line);
      return true;
    }
    if (command.name == "leave_dialog") {
      JsonObject line = answer_line("leave_dialog", command);
      // Only the exact word leave lets the page go; anything else counts as staying. What
      // answer_leave_dialog returns is passed on to the test as answered.
      line.add("answered", navigations_.answer_leave_dialog(argument(command, 0) == "leave"));
      finish(line);
      return true;
    }
    if (command.name == "script_dialog") {
      // The command counts as handled as soon as this returns, even if a handler took a deferral.
      // The line with the outcome is then written later, by script_dialog's own callback.
      script_dialog(command);
      return true;
    }
    // Tells page_ that the command is none of those known here. A new command needs a branch above
    // that returns true, also when it can do nothing.
    return false;
  }

  // script_dialog <alert|confirm|prompt> <message> [default text]: the page opens a script dialog. With
  // the runtime's own dialogs off, ScriptDialogOpening is raised and the answer (Accept, ResultText)
  // comes once the handler returned or its deferral completed; with them on, the runtime shows its own.
  void script_dialog(const Command& command) {
    const std::string& kind_name = argument(command, 0);
    // Anything that is neither confirm nor prompt becomes an alert, so a mistyped kind does not
    // fail but shows up as an alert in the handler.
    const COREWEBVIEW2_SCRIPT_DIALOG_KIND kind = kind_name == "confirm" ? COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM
                                                 : kind_name == "prompt" ? COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT
                                                                         : COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT;
    // The setting is read for each command, so a host that switches it between two dialogs gets
    // the new behaviour for the second. With the default dialogs on, the event is not raised at
    // all, and handlers is 0 even when some are registered.
    if (default_script_dialogs_enabled(settings_)) {
      JsonObject line = answer_line("ScriptDialogOpening", command);
      line.add("runtime_dialog", true).add("handlers", 0);
      finish(line);
      return;
    }
    // The new object already counts one reference, which adopt takes over without adding another.
    // A share here would leave one reference too many, and the object would never be freed.
    const auto args = ComPtr<ScriptDialogOpeningArgs>::adopt(new ScriptDialogOpeningArgs(
        navigations_.shown(), kind, to_wide(argument(command, 1)), to_wide(argument(command, 2))));
    // The count is known only after the event was raised, but the lambda that reports it has to
    // exist before. Both share this int, so the lambda reads the final number; a plain int
    // captured by value would stay 0.
    auto handlers = std::make_shared<int>(0);
    // The lambda is stored inside the very object it reads. A ComPtr captured in it would make
    // that object hold itself and never be freed. The bare pointer is enough, since the stored
    // copy cannot outlive the object, and the direct call at the end is made while args still
    // holds it.
    ScriptDialogOpeningArgs* raw = args.get();
    // The command is copied because a deferral may complete after script_dialog has returned, when
    // the reference it was given may no longer be good. accepted and result_text are read when the
    // lambda runs, so they carry what the handler set up to that moment.
    const auto answered = [command, raw, handlers] {
      JsonObject line = answer_line("ScriptDialogOpening", command);
      line.add("runtime_dialog", false).add("handlers", *handlers).add("deferred", raw->deferred);
      line.add("accepted", raw->accepted).add("result_text", raw->result_text.c_str());
      finish(line);
    };
    // Set before the event is raised, since a handler may take a deferral and pass it to other
    // code while raise is still running. Set afterwards, it could come too late for the
    // completion.
    args->on_deferral_complete = answered;
    *handlers = raise<ICoreWebView2ScriptDialogOpeningEventHandler>(
        events_, "ScriptDialogOpening", "ICoreWebView2ScriptDialogOpeningEventHandler", *this, args.get());
    // Without a deferral the handlers have had their say by the time raise returns, so the answer
    // is written now. This is also the path when no handler is registered, as nobody is there to
    // take a deferral. With one, the line is left to on_deferral_complete.
    if (!args->deferred) answered();
  }

  // Members are built in the order declared here, whatever the order in the constructor's list,
  // and destroyed in reverse.
  ComPtr<ICoreWebView2Environment> environment_;
  // Has to stand before navigations_, whose constructor gets a function that reads it.
  ComPtr<ICoreWebView2Settings9> settings_;
  ComPtr<ICoreWebView2Profile> profile_;
  std::weak_ptr<Surface> surface_;  // the controller's; gone once it is closed
  // Has to stand before page_ and navigations_, which both receive a reference to it. The reverse
  // order of destruction then takes them away first, so neither is left with a registry that is
  // gone.
  EventRegistry events_;
  PageCommands page_;
  Navigations navigations_;
  // Set on both closing paths and never cleared. Only the modelled slots and the answers to
  // scripts and commands look at it; the event slots and those returning E_NOTIMPL do not.
  bool closed_ = false;
};

}  // namespace

// The only way to get a web view: callers see the WebViewObject interface, while the class stays
// local to this file. The ComPtr returned holds the first and only reference, so dropping it frees
// the object unless a host or a waiting script answer holds another.
ComPtr<WebViewObject> make_web_view(ComPtr<ICoreWebView2Environment> environment, const ProfileSetup& profile,
                                    std::shared_ptr<Surface> surface) {
  return ComPtr<WebViewObject>::adopt(new WebView(std::move(environment), profile, std::move(surface)));
}

}  // namespace fake_webview2
