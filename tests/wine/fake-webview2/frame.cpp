/*
 * Implements iframe objects that record what the host asks of them instead of rendering or running
 * anything. make_frame builds a Frame; the host drives it through the COM methods, while the
 * control side uses the FrameObject accessors of the same object to read stored scripts and
 * messages, reach its event registry or mark it destroyed. make_frame_created_args wraps a frame
 * in the event argument through which a FrameCreated handler obtains it. Handlers added through
 * any interface version go to the frame's one registry, and raising events is left to whoever uses
 * events().
 */
#include "frame.hpp"

#include "page_commands.hpp"

namespace fake_webview2 {
namespace {

using namespace webview2;

// One class serves all seven interface versions, since FrameObject derives from
// ICoreWebView2Frame7. The constructor hands ComObject the iid of each version along with
// IUnknown's, so a further version needs its iid in that list as well as its methods here.
class Frame final : public ComObject<FrameObject> {
 public:
  // Nothing in the class changes id_, name_ or source_ after construction, so get_Name and
  // source() give the same text for the frame's whole life, whatever events are raised on it.
  Frame(UINT32 id, std::wstring name, std::wstring source)
      : ComObject("ICoreWebView2Frame",
                  {IID_IUnknown, ICoreWebView2Frame::iid, ICoreWebView2Frame2::iid, ICoreWebView2Frame3::iid,
                   ICoreWebView2Frame4::iid, ICoreWebView2Frame5::iid, ICoreWebView2Frame6::iid, ICoreWebView2Frame7::iid}),
        id_(id),
        name_(std::move(name)),
        source_(std::move(source)) {}

  UINT32 id() const override { return id_; }
  const std::wstring& source() const override { return source_; }
  // A mutable reference to the registry that the add_ and remove_ methods below work on, so the
  // control side and the host see the same handlers.
  EventRegistry& events() override { return events_; }
  // A reference to the live list, not a snapshot: the next ExecuteScript makes it grow, and it
  // must not be used after the frame is gone. The same holds for posted().
  const std::vector<std::wstring>& executed() const override { return executed_; }
  const std::vector<std::wstring>& posted() const override { return posted_; }
  // Sets the flag and nothing more. Destroyed is not raised here, so the caller has to raise it
  // through events() if handlers are to hear of the removal.
  void destroy() override { destroyed_ = true; }
  bool destroyed() const override { return destroyed_; }

  // ICoreWebView2Frame
  HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* name) override {
    CallRecord record("ICoreWebView2Frame.get_Name");
    // The id goes into the record so that calls on several frames can be told apart.
    record.arg("frame_id", static_cast<std::int64_t>(id_));
    return record.finish(copy_to_caller(name_, name));
  }
  HRESULT STDMETHODCALLTYPE add_NameChanged(ICoreWebView2FrameNameChangedEventHandler* eventHandler,
                                            EventRegistrationToken* token) override {
    // The other add_ methods forward in the same way: full method name, handler and the caller's
    // token slot go to the registry, whose result is returned unchanged. The name carries the
    // interface version that declares the event, so NavigationStarting is registered under
    // ICoreWebView2Frame2.
    return events_.add("ICoreWebView2Frame.add_NameChanged", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NameChanged(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2Frame.remove_NameChanged", token);
  }
  HRESULT STDMETHODCALLTYPE AddHostObjectToScriptWithOrigins(LPCWSTR name, ::tagVARIANT* object, UINT32 originsCount,
                                                             LPCWSTR* /*origins*/) override {
    // Host objects are not supported: the arguments are recorded and the caller gets E_NOTIMPL. Of
    // the origins only the count is kept; the array is not read.
    return CallRecord("ICoreWebView2Frame.AddHostObjectToScriptWithOrigins")
        .arg("name", name)
        .object("object", object)
        .arg("originsCount", static_cast<std::int64_t>(originsCount))
        .finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) override {
    return CallRecord("ICoreWebView2Frame.RemoveHostObjectFromScript").arg("name", name).finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE add_Destroyed(ICoreWebView2FrameDestroyedEventHandler* eventHandler,
                                          EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2Frame.add_Destroyed", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_Destroyed(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2Frame.remove_Destroyed", token);
  }
  HRESULT STDMETHODCALLTYPE IsDestroyed(BOOL* destroyed) override {
    CallRecord record("ICoreWebView2Frame.IsDestroyed");
    // A null out pointer is turned down through finish as well, so the record of the call gets its
    // result on this path too.
    if (destroyed == nullptr) return record.finish(E_POINTER);
    *destroyed = destroyed_ ? TRUE : FALSE;
    return record.finish(S_OK);
  }
  // ICoreWebView2Frame2
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2FrameNavigationStartingEventHandler* eventHandler,
                                                   EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2Frame2.add_NavigationStarting", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2Frame2.remove_NavigationStarting", token);
  }
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2FrameContentLoadingEventHandler* eventHandler,
                                               EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2Frame2.add_ContentLoading", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2Frame2.remove_ContentLoading", token);
  }
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2FrameNavigationCompletedEventHandler* eventHandler,
                                                    EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2Frame2.add_NavigationCompleted", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2Frame2.remove_NavigationCompleted", token);
  }
  HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(ICoreWebView2FrameDOMContentLoadedEventHandler* eventHandler,
                                                 EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2Frame2.add_DOMContentLoaded", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2Frame2.remove_DOMContentLoaded", token);
  }
  // Runs in this frame (kept for the control channel; the stand-in has no script engine).
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
    CallRecord record("ICoreWebView2Frame2.ExecuteScript");
    record.arg("frame_id", static_cast<std::int64_t>(id_));
    describe_script(record, javaScript);
    record.object("handler", handler);
    // Checked after the arguments went into the record, so a refused call still shows its frame
    // and handler. executed_ is left as it was and holds accepted scripts only.
    if (javaScript == nullptr) return record.finish(E_INVALIDARG);
    // The text is copied, since the caller's buffer need only last for the call. Scripts are
    // appended in call order, repeats included, and an empty string counts as a script.
    executed_.emplace_back(javaScript);
    return record.finish(S_OK);
  }
  // The JSON is neither parsed nor checked; it is stored just as a plain string message is.
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR webMessageAsJson) override { return post("PostWebMessageAsJson", webMessageAsJson); }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR webMessageAsString) override {
    return post("PostWebMessageAsString", webMessageAsString);
  }
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2FrameWebMessageReceivedEventHandler* handler,
                                                   EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2Frame2.add_WebMessageReceived", handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2Frame2.remove_WebMessageReceived", token);
  }
  // ICoreWebView2Frame3
  HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2FramePermissionRequestedEventHandler* eventHandler,
                                                    EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2Frame3.add_PermissionRequested", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2Frame3.remove_PermissionRequested", token);
  }
  // ICoreWebView2Frame4
  HRESULT STDMETHODCALLTYPE PostSharedBufferToScript(ICoreWebView2SharedBuffer* sharedBuffer, COREWEBVIEW2_SHARED_BUFFER_ACCESS access,
                                                     LPCWSTR additionalDataAsJson) override {
    // Shared buffers are not supported: the access mode is recorded as its number, and nothing is
    // added to posted_.
    return CallRecord("ICoreWebView2Frame4.PostSharedBufferToScript")
        .object("sharedBuffer", sharedBuffer)
        .arg("access", static_cast<int>(access))
        .arg("additionalDataAsJson", additionalDataAsJson)
        .finish(E_NOTIMPL);
  }
  // ICoreWebView2Frame5
  HRESULT STDMETHODCALLTYPE get_FrameId(UINT32* value) override {
    CallRecord record("ICoreWebView2Frame5.get_FrameId");
    // The number handed out below is the one the control side gets from id(), so both sides can
    // name the same frame.
    if (value == nullptr) return record.finish(E_POINTER);
    *value = id_;
    return record.finish(S_OK);
  }
  // ICoreWebView2Frame6
  HRESULT STDMETHODCALLTYPE add_ScreenCaptureStarting(ICoreWebView2FrameScreenCaptureStartingEventHandler* eventHandler,
                                                      EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2Frame6.add_ScreenCaptureStarting", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_ScreenCaptureStarting(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2Frame6.remove_ScreenCaptureStarting", token);
  }
  // ICoreWebView2Frame7: the frame's own direct child frames.
  HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameChildFrameCreatedEventHandler* eventHandler,
                                             EventRegistrationToken* token) override {
    // These handlers sit in this frame's own registry, so the creation of a nested frame has to be
    // raised on its parent's events() to reach them.
    return events_.add("ICoreWebView2Frame7.add_FrameCreated", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2Frame7.remove_FrameCreated", token);
  }

 private:
  // Common path of both PostWebMessage methods. Callers pass the bare method name and the
  // interface is put in front here: PostWebMessageAsJson is recorded as
  // ICoreWebView2Frame2.PostWebMessageAsJson.
  HRESULT post(const char* method, LPCWSTR message) {
    CallRecord record(std::string("ICoreWebView2Frame2.") + method);
    record.arg("frame_id", static_cast<std::int64_t>(id_));
    describe_script(record, message);  // a message may carry what a script would: length and hash only
    if (message == nullptr) return record.finish(E_INVALIDARG);
    // Both kinds of message share this list in call order. It does not note which method an entry
    // came through; only the call record tells them apart.
    posted_.emplace_back(message);
    return record.finish(S_OK);
  }

  UINT32 id_;
  std::wstring name_;
  std::wstring source_;
  EventRegistry events_;
  std::vector<std::wstring> executed_;
  std::vector<std::wstring> posted_;
  bool destroyed_ = false;
};

// Keeps its frame alive: the ComPtr holds a reference for as long as the argument exists, whether
// or not a handler asks for the frame.
class FrameCreatedArgs final : public ComObject<ICoreWebView2FrameCreatedEventArgs> {
 public:
  explicit FrameCreatedArgs(ComPtr<FrameObject> frame)
      : ComObject("ICoreWebView2FrameCreatedEventArgs", {IID_IUnknown, ICoreWebView2FrameCreatedEventArgs::iid}),
        frame_(std::move(frame)) {}
  HRESULT STDMETHODCALLTYPE get_Frame(ICoreWebView2Frame** value) override {
    CallRecord record("ICoreWebView2FrameCreatedEventArgs.get_Frame");
    if (value == nullptr) return record.finish(E_POINTER);
    // COM's rule for out parameters: the caller receives a reference of its own and releases it
    // later. Without this AddRef that Release would take away a reference someone else still
    // relies on.
    frame_->AddRef();
    *value = frame_.get();
    return record.finish(S_OK);
  }

 private:
  ComPtr<FrameObject> frame_;
};

}  // namespace

// Callers get the object as a FrameObject only, since Frame itself is local to this source file.
ComPtr<FrameObject> make_frame(UINT32 id, std::wstring name, std::wstring source) {
  return ComPtr<FrameObject>::adopt(new Frame(id, std::move(name), std::move(source)));
}

// The frame must not be null, because get_Frame uses the pointer without a check.
ComPtr<ICoreWebView2FrameCreatedEventArgs> make_frame_created_args(ComPtr<FrameObject> frame) {
  return ComPtr<ICoreWebView2FrameCreatedEventArgs>::adopt(new FrameCreatedArgs(std::move(frame)));
}

}  // namespace fake_webview2
