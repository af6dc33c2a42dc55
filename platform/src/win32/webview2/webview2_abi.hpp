// Our declarations of the WebView2 COM interfaces the Windows backend calls, implements or receives,
// in vtable order with their interface identifiers; shared with the stand-in runtime of the Wine tests.
//
// Every interface is a plain abstract struct deriving from IUnknown (or its predecessor version), so the
// compiler lays out the vtable slot by slot as the runtime expects. The slot number of each method is
// noted after it: a released WebView2 interface never changes, and a method out of place calls the
// wrong function in the runtime. `T::iid` is the identifier QueryInterface takes for T.
#pragma once

#include <windows.h>
#include <objbase.h>

// Gives C++ code typed access to the browser runtime over COM and holds no logic of its own. The
// runtime's export delivers an environment, the environment creates a controller for a parent
// window, and the controller hands out the web view, whose settings and profile are reached from
// there. Environment and controller arrive asynchronously, in completion handlers the host
// implements; events come back the same way, through handler objects whose Invoke receives an
// arguments object. A numbered interface adds its methods after those of the version it derives
// from and is reached with QueryInterface.
struct tagVARIANT;

namespace webview2 {

// A registration cookie for event handlers (a struct of one 64-bit integer in the runtime's ABI).
struct EventRegistrationToken {
  // The cookie goes back by value when a handler is removed, so the struct has to stay exactly
  // eight bytes: a second field would change how every remove_ method receives it. A token means
  // something only to the object and the event whose add_ method wrote it, so it is kept together
  // with that interface.
  INT64 value;
};

// A colour with its alpha first, one byte each, as the controller's default background takes it.
struct COREWEBVIEW2_COLOR {
  // This order is not that of a COLORREF, which carries red in its lowest byte and has no alpha,
  // so one cannot be cast to the other. Opaque white is {255, 255, 255, 255}; a zeroed struct has
  // alpha 0 and therefore asks for full transparency, not for black.
  BYTE A;
  BYTE R;
  BYTE G;
  BYTE B;
};

// The interfaces name each other before they are defined: slot 3 of ICoreWebView2, for example,
// takes an ICoreWebView2Settings**, whose definition comes after it. Declaring the names first
// lets the definitions stand in any order, as a pointer to an incomplete type is enough for a
// signature.
struct ICoreWebView2;
struct ICoreWebView2AcceleratorKeyPressedEventHandler;
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;
struct ICoreWebView2BasicAuthenticationRequestedEventHandler;
struct ICoreWebView2BrowserProcessExitedEventHandler;
struct ICoreWebView2BytesReceivedChangedEventHandler;
struct ICoreWebView2CallDevToolsProtocolMethodCompletedHandler;
struct ICoreWebView2CapturePreviewCompletedHandler;
struct ICoreWebView2ClearServerCertificateErrorActionsCompletedHandler;
struct ICoreWebView2ClientCertificateRequestedEventHandler;
struct ICoreWebView2ContainsFullScreenElementChangedEventHandler;
struct ICoreWebView2ContentLoadingEventHandler;
struct ICoreWebView2ContextMenuItem;
struct ICoreWebView2ContextMenuRequestedEventHandler;
struct ICoreWebView2Controller2;
struct ICoreWebView2Controller3;
struct ICoreWebView2Controller4;
struct ICoreWebView2Controller;
struct ICoreWebView2ControllerOptions;
// This type, like ICoreWebView2PrintSettings, is declared here but not defined. A pointer to it
// can be passed on, which is all the vtable signatures need, but the compiler accepts no call
// through it, not even Release, and no conversion to IUnknown*, until the interface is defined
// with its full vtable.
struct ICoreWebView2CookieManager;
struct ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler;
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
struct ICoreWebView2DOMContentLoadedEventHandler;
struct ICoreWebView2Deferral;
struct ICoreWebView2DevToolsProtocolEventReceiver;
struct ICoreWebView2DocumentTitleChangedEventHandler;
struct ICoreWebView2DownloadOperation;
struct ICoreWebView2DownloadStartingEventArgs;
struct ICoreWebView2DownloadStartingEventHandler;
struct ICoreWebView2Environment10;
struct ICoreWebView2Environment2;
struct ICoreWebView2Environment3;
struct ICoreWebView2Environment4;
struct ICoreWebView2Environment5;
struct ICoreWebView2Environment6;
struct ICoreWebView2Environment7;
struct ICoreWebView2Environment8;
struct ICoreWebView2Environment9;
struct ICoreWebView2Environment;
struct ICoreWebView2EnvironmentOptions;
struct ICoreWebView2EstimatedEndTimeChangedEventHandler;
struct ICoreWebView2ExecuteScriptCompletedHandler;
struct ICoreWebView2ExecuteScriptWithResultCompletedHandler;
struct ICoreWebView2FaviconChangedEventHandler;
struct ICoreWebView2FocusChangedEventHandler;
struct ICoreWebView2FrameCreatedEventHandler;
struct ICoreWebView2DOMContentLoadedEventArgs;
struct ICoreWebView2Frame;
struct ICoreWebView2Frame2;
struct ICoreWebView2Frame3;
struct ICoreWebView2Frame4;
struct ICoreWebView2Frame5;
struct ICoreWebView2Frame6;
struct ICoreWebView2Frame7;
struct ICoreWebView2FrameChildFrameCreatedEventHandler;
struct ICoreWebView2FrameContentLoadingEventHandler;
struct ICoreWebView2FrameCreatedEventArgs;
struct ICoreWebView2FrameDOMContentLoadedEventHandler;
struct ICoreWebView2FrameDestroyedEventHandler;
struct ICoreWebView2FrameNameChangedEventHandler;
struct ICoreWebView2FrameNavigationCompletedEventHandler;
struct ICoreWebView2FrameNavigationStartingEventHandler;
struct ICoreWebView2FramePermissionRequestedEventHandler;
struct ICoreWebView2FrameScreenCaptureStartingEventHandler;
struct ICoreWebView2FrameWebMessageReceivedEventHandler;
struct ICoreWebView2NavigationCompletedEventArgs;
struct ICoreWebView2GetFaviconCompletedHandler;
struct ICoreWebView2HistoryChangedEventHandler;
struct ICoreWebView2HttpHeadersCollectionIterator;
struct ICoreWebView2HttpRequestHeaders;
struct ICoreWebView2HttpResponseHeaders;
struct ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler;
struct ICoreWebView2IsDocumentPlayingAudioChangedEventHandler;
struct ICoreWebView2IsMutedChangedEventHandler;
struct ICoreWebView2LaunchingExternalUriSchemeEventHandler;
struct ICoreWebView2MoveFocusRequestedEventHandler;
struct ICoreWebView2NavigationCompletedEventHandler;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2NavigationStartingEventHandler;
struct ICoreWebView2NewBrowserVersionAvailableEventHandler;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2NewWindowRequestedEventHandler;
struct ICoreWebView2PermissionRequestedEventHandler;
struct ICoreWebView2PointerInfo;
struct ICoreWebView2PrintCompletedHandler;
struct ICoreWebView2PrintSettings;
struct ICoreWebView2PrintToPdfCompletedHandler;
struct ICoreWebView2PrintToPdfStreamCompletedHandler;
struct ICoreWebView2RasterizationScaleChangedEventHandler;
struct ICoreWebView2ProcessFailedEventArgs;
struct ICoreWebView2ProcessFailedEventHandler;
struct ICoreWebView2ProcessInfoCollection;
struct ICoreWebView2ProcessInfosChangedEventHandler;
struct ICoreWebView2Profile;
struct ICoreWebView2ScriptDialogOpeningEventHandler;
struct ICoreWebView2ScriptDialogOpeningEventArgs;
struct ICoreWebView2ServerCertificateErrorDetectedEventHandler;
struct ICoreWebView2Settings2;
struct ICoreWebView2Settings3;
struct ICoreWebView2Settings4;
struct ICoreWebView2Settings5;
struct ICoreWebView2Settings6;
struct ICoreWebView2Settings7;
struct ICoreWebView2Settings8;
struct ICoreWebView2Settings9;
struct ICoreWebView2Settings;
struct ICoreWebView2SharedBuffer;
struct ICoreWebView2SourceChangedEventHandler;
struct ICoreWebView2StateChangedEventHandler;
struct ICoreWebView2StatusBarTextChangedEventHandler;
struct ICoreWebView2TrySuspendCompletedHandler;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2WebMessageReceivedEventHandler;
struct ICoreWebView2WebResourceRequest;
struct ICoreWebView2WebResourceRequestedEventArgs2;
struct ICoreWebView2WebResourceRequestedEventArgs;
struct ICoreWebView2WebResourceRequestedEventHandler;
struct ICoreWebView2WebResourceResponse;
struct ICoreWebView2WebResourceResponseReceivedEventHandler;
struct ICoreWebView2WindowCloseRequestedEventHandler;
struct ICoreWebView2WindowFeatures;
struct ICoreWebView2ZoomFactorChangedEventHandler;
struct ICoreWebView2_10;
struct ICoreWebView2_11;
struct ICoreWebView2_12;
struct ICoreWebView2_13;
struct ICoreWebView2_14;
struct ICoreWebView2_15;
struct ICoreWebView2_16;
struct ICoreWebView2_17;
struct ICoreWebView2_18;
struct ICoreWebView2_19;
struct ICoreWebView2_20;
struct ICoreWebView2_21;
struct ICoreWebView2_22;
struct ICoreWebView2_2;
struct ICoreWebView2_3;
struct ICoreWebView2_4;
struct ICoreWebView2_5;
struct ICoreWebView2_6;
struct ICoreWebView2_7;
struct ICoreWebView2_8;
struct ICoreWebView2_9;

// These are consecutive numbers and not bits, so they cannot be combined: DOCUMENT | STYLESHEET is
// 1 | 2 = 3, which is IMAGE. A filter for several kinds is several filters, or ALL.
// XML_HTTP_REQUEST and FETCH are separate kinds too, so a filter for one does not match the other.
enum COREWEBVIEW2_WEB_RESOURCE_CONTEXT : int {
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL = 0,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT = 1,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET = 2,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE = 3,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MEDIA = 4,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FONT = 5,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT = 6,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_XML_HTTP_REQUEST = 7,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH = 8,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_TEXT_TRACK = 9,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_EVENT_SOURCE = 10,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_WEBSOCKET = 11,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MANIFEST = 12,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SIGNED_EXCHANGE = 13,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_PING = 14,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_CSP_VIOLATION_REPORT = 15,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER = 16,
};
// Here the values are bits and may be combined: DOCUMENT | SERVICE_WORKER is 1 | 4 = 5. The enum
// is unscoped, so the result of | is an int and has to be cast back before it is passed to a
// parameter of this type.
enum COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS : int {
  COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_NONE = 0,
  COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT = 1,
  COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SHARED_WORKER = 2,
  COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SERVICE_WORKER = 4,
  // As a signed int, -1 has all 32 bits set, so the mask also covers bits that have no name here.
  // Test it with &, since comparing for equality with the three named bits together, 7, would not
  // match.
  COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL = -1,
};
// AUTO leaves the choice to the system's setting, while LIGHT and DARK override it. The value
// belongs to the profile (slots 8 and 9 of ICoreWebView2Profile), so it applies to all web views
// that share that profile.
enum COREWEBVIEW2_PREFERRED_COLOR_SCHEME : int {
  COREWEBVIEW2_PREFERRED_COLOR_SCHEME_AUTO = 0,
  COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT = 1,
  COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK = 2,
};
// The channels are bits, so a set of them is a sum: STABLE | BETA is 1 | 2 = 3. NONE is the empty
// set.
enum COREWEBVIEW2_RELEASE_CHANNELS : int {
  COREWEBVIEW2_RELEASE_CHANNELS_NONE = 0,
  COREWEBVIEW2_RELEASE_CHANNELS_STABLE = 1,
  COREWEBVIEW2_RELEASE_CHANNELS_BETA = 2,
  COREWEBVIEW2_RELEASE_CHANNELS_DEV = 4,
  COREWEBVIEW2_RELEASE_CHANNELS_CANARY = 8,
};
enum COREWEBVIEW2_CHANNEL_SEARCH_KIND : int {
  COREWEBVIEW2_CHANNEL_SEARCH_KIND_MOST_STABLE = 0,
  COREWEBVIEW2_CHANNEL_SEARCH_KIND_LEAST_STABLE = 1,
};
// PROGRAMMATIC gives the page the focus without choosing an element by tab order. NEXT and
// PREVIOUS are for the focus arriving by Tab and Shift+Tab, where the page starts from its first
// or its last focusable element.
enum COREWEBVIEW2_MOVE_FOCUS_REASON : int {
  COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0,
  COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT = 1,
  COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS = 2,
};
enum COREWEBVIEW2_PROCESS_FAILED_KIND : int {
  // This kind is 0, so a zero-initialised variable reads as the end of the browser process if
  // get_ProcessFailedKind fails without writing to it; its HRESULT has to be looked at before the
  // value. After this failure the controller and web view are unusable and have to be made again.
  COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED = 0,
  COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED = 1,
  // Unlike the kinds that end in EXITED, this one reports a process that is still running but does
  // not respond. The page may recover by itself, and the runtime can raise the event again while
  // the hang lasts.
  COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE = 2,
  COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED = 3,
  COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED = 4,
  COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED = 5,
  COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED = 6,
  COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED = 7,
  COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED = 8,
  COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED = 9,
};
// The value has meaning only for a navigation that did not succeed. UNKNOWN is 0, so it is also
// what a zeroed variable holds before the getter has written to it.
enum COREWEBVIEW2_WEB_ERROR_STATUS : int {
  COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN = 0,
  COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT = 1,
  COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED = 2,
  COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS = 3,
  COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED = 4,
  COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID = 5,
  COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE = 6,
  COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT = 7,
  COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE = 8,
  COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED = 9,
  COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET = 10,
  COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED = 11,
  COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT = 12,
  COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED = 13,
  // A navigation that is stopped, cancelled by the host or replaced by a newer one ends with this
  // status. It says nothing about the server or the network, so code that retries failed loads has
  // to tell it apart from the connection errors around it.
  COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED = 14,
  COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED = 15,
  COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR = 16,
  COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED = 17,
  COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED = 18,
};
// The kind decides which members of the event arguments matter: the default and result texts
// belong to PROMPT, and Accept has an effect on CONFIRM, PROMPT and BEFOREUNLOAD but not on ALERT,
// which has only one way to end.
enum COREWEBVIEW2_SCRIPT_DIALOG_KIND : int {
  COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT = 0,
  COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM = 1,
  COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT = 2,
  // Raised when a page with a beforeunload handler is being left. Accept lets the navigation go
  // on; when the event ends without Accept the page stays.
  COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD = 3,
};
// The enums from here on have no enumerators, yet they are complete types four bytes wide, which
// keeps the signatures using them exact, by value and through a pointer. As the underlying type is
// fixed, any int can be cast to them; a caller that needs a value adds the enumerator here.
enum COREWEBVIEW2_BOUNDS_MODE : int {};
enum COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT : int {};
enum COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND : int {};
enum COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT : int {};
enum COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON : int {};
enum COREWEBVIEW2_DOWNLOAD_STATE : int {};
enum COREWEBVIEW2_FAVICON_IMAGE_FORMAT : int {};
enum COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND : int {};
enum COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL : int {};
enum COREWEBVIEW2_PDF_TOOLBAR_ITEMS : int {};
enum COREWEBVIEW2_PRINT_DIALOG_KIND : int {};
enum COREWEBVIEW2_SHARED_BUFFER_ACCESS : int {};

// The runtime's argument to CreateWebViewEnvironmentWithOptionsInternal naming where it was found.
enum RuntimeType : int {
  // The export takes its runtimeType as a plain int, and an unscoped enum converts to that without
  // a cast. Making this an enum class would need a cast at the call.
  runtime_type_installed = 0,
  runtime_type_fixed_folder = 1,
};

// The runtime client library's export that starts a browser environment; checkRunningInstance is true.
using CreateWebViewEnvironmentWithOptionsInternalFn = HRESULT(STDMETHODCALLTYPE*)(
    bool checkRunningInstance, int runtimeType, LPCWSTR userDataFolder, ::IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// A narrow string, because GetProcAddress takes export names as char even in a Unicode build. The
// lookup is case-sensitive and nothing checks the name at compile time: a changed letter shows
// only as a null function pointer at run time.
inline constexpr char create_environment_export_name[] = "CreateWebViewEnvironmentWithOptionsInternal";

// IUnknown's QueryInterface, AddRef and Release take slots 0 to 2, so the first method here is
// slot 3; with 8-byte pointers it lies at byte 24 of the vtable. The last one is slot 60, and that
// fixes where ICoreWebView2_2 begins.
struct ICoreWebView2 : ::IUnknown {
  // The first three fields are integers in the machine's byte order and the last eight are single
  // bytes in the order written. A static constexpr member takes no room in the object and adds no
  // virtual slot, so it leaves the vtable as it is.
  static constexpr GUID iid = {0x76ECEACB, 0x0462, 0x4D94, {0xAC, 0x83, 0x42, 0x3A, 0x67, 0x93, 0x77, 0x5E}};
  // Getters that return an interface write a pointer that already carries a reference for the
  // caller, who has to release it once. It should be received into an empty smart pointer, since
  // an old pointer there would be overwritten without a Release.
  virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;  // 3
  // An LPWSTR* result is allocated by the runtime, and the caller frees it with CoTaskMemFree. The
  // same rule holds for the other string getters in these interfaces, whereas LPCWSTR parameters
  // stay the property of the caller.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;  // 4
  // Success means only that the navigation was started. How it ended comes later, through the
  // NavigationCompleted event of slot 15.
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) = 0;  // 6
  // Each event has a pair of slots: add_ stores the handler, taking its own reference, and writes
  // the token; the remove_ after it takes that token by value. A handler that owns the object
  // holding this web view makes a reference cycle that lasts until it is removed or the controller
  // is closed.
  virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) = 0;  // 8
  virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 9
  virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) = 0;  // 10
  virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 11
  virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken token) = 0;  // 12
  virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 13
  virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken token) = 0;  // 14
  virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 15
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) = 0;  // 16
  // The handler type is the same as in slot 7, and the sender is the web view there as well. A
  // single handler object registered for both events cannot tell a frame's navigation from the
  // page's by type or sender, so each registration needs a handler that knows its event.
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 17
  virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken token) = 0;  // 18
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 19
  virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken token) = 0;  // 20
  // The event is raised only while the runtime's own dialogs are switched off with
  // put_AreDefaultScriptDialogsEnabled, slot 8 of the settings. With them on, the runtime shows
  // the dialog itself.
  virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 21
  virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken token) = 0;  // 22
  virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 23
  virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) = 0;  // 24
  // Reports the end or hang of processes behind this web view, with the kind in the arguments. It
  // is the place to learn that the browser process is gone, after which other calls on this
  // interface fail.
  virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 25
  virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) = 0;  // 26
  // Registration is asynchronous: the handler receives an identifier for the script, which slot 28
  // takes to remove it again. Documents that begin loading before the completion may run without
  // the script, so a first navigation that depends on it waits for the handler.
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;  // 27
  virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) = 0;  // 28
  // Runs once in the top-level document as it is now, in contrast to slot 27, which concerns
  // documents still to come. The handler gets the value of the script encoded as JSON, so a string
  // result arrives with its quotes. Frames are reached with slot 19 of ICoreWebView2Frame2.
  virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;  // 29
  virtual HRESULT STDMETHODCALLTYPE CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT imageFormat, ::IStream* imageStream, ICoreWebView2CapturePreviewCompletedHandler* handler) = 0;  // 30
  virtual HRESULT STDMETHODCALLTYPE Reload() = 0;  // 31
  // The text has to be valid JSON, and the page receives it already parsed. Slot 33 delivers its
  // text as a string without parsing it, so text that is not JSON belongs there.
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR webMessageAsJson) = 0;  // 32
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR webMessageAsString) = 0;  // 33
  // Raised for messages the page posts through window.chrome.webview, and only while
  // put_IsWebMessageEnabled has them switched on. The arguments name the document that sent the
  // message, which is what a handler can base its decision to answer on.
  virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) = 0;  // 34
  virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) = 0;  // 35
  // The parameters are one JSON object given as text, "{}" for a method that needs none. The
  // result also arrives as JSON, in the completion handler.
  virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR methodName, LPCWSTR parametersAsJson, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) = 0;  // 36
  virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) = 0;  // 37
  virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* canGoBack) = 0;  // 38
  virtual HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* canGoForward) = 0;  // 39
  virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;  // 40
  virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;  // 41
  virtual HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR eventName, ICoreWebView2DevToolsProtocolEventReceiver** receiver) = 0;  // 42
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;  // 43
  // Without a handler that takes care of the request, the runtime opens a pop-up window of its own
  // for it.
  virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 44
  virtual HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) = 0;  // 45
  virtual HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 46
  virtual HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken token) = 0;  // 47
  virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) = 0;  // 48
  // The parameter is a pointer to a VARIANT that the caller owns and clears after the call. The
  // global scope in ::tagVARIANT matters: without it and without the declaration ahead of this
  // namespace, the compiler could introduce a new webview2::tagVARIANT, unrelated to the system's
  // type.
  virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, ::tagVARIANT* object_) = 0;  // 49
  virtual HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) = 0;  // 50
  virtual HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() = 0;  // 51
  virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(ICoreWebView2ContainsFullScreenElementChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 52
  virtual HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken token) = 0;  // 53
  // The change event of slot 52 carries no state in its arguments, which are a bare IUnknown, so
  // its handler calls this getter to learn whether full screen was entered or left.
  virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* containsFullScreenElement) = 0;  // 54
  // A handler alone receives nothing: the event is raised only for requests that match a filter
  // added with slot 57. Both are needed, and the filters have to be there before the navigation
  // whose requests they should catch.
  virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 55
  virtual HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) = 0;  // 56
  // The URI is a pattern in which * stands for any run of characters and ? for one, and it is
  // matched together with the context. Removing a filter with slot 58 takes the same pair of
  // values that added it.
  virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) = 0;  // 57
  virtual HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) = 0;  // 58
  // Raised when the page's script asks to close its window. The runtime does not close the host's
  // window, so without a handler acting on it the request has no visible effect.
  virtual HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 59
  virtual HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken token) = 0;  // 60
};

// The slots continue at 61 because the 61 slots from 0 to 60 come from the base. A pointer of this
// type therefore also serves as an ICoreWebView2*, while the reverse needs QueryInterface: an
// older runtime answers E_NOINTERFACE, and a cast instead would call past the end of its vtable.
struct ICoreWebView2_2 : ICoreWebView2 {
  // Hides the base's iid. If a derived interface lacked its own, T::iid would still compile and
  // name the base; QueryInterface would then succeed on a runtime without the newer methods and
  // return a pointer whose added slots do not exist.
  static constexpr GUID iid = {0x9E8F0CF8, 0xE670, 0x4B5E, {0xB2, 0xBC, 0x73, 0xE0, 0x61, 0xE3, 0x18, 0x4C}};
  virtual HRESULT STDMETHODCALLTYPE add_WebResourceResponseReceived(ICoreWebView2WebResourceResponseReceivedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 61
  virtual HRESULT STDMETHODCALLTYPE remove_WebResourceResponseReceived(EventRegistrationToken token) = 0;  // 62
  // The request comes from CreateWebResourceRequest, slot 8 of ICoreWebView2Environment2. It is
  // the way to navigate with a method other than GET, with a body or with headers, which Navigate
  // cannot express.
  virtual HRESULT STDMETHODCALLTYPE NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest* request) = 0;  // 63
  virtual HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(ICoreWebView2DOMContentLoadedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 64
  virtual HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken token) = 0;  // 65
  virtual HRESULT STDMETHODCALLTYPE get_CookieManager(ICoreWebView2CookieManager** cookieManager) = 0;  // 66
  // Leads back from a web view to its environment, which is where responses, requests and print
  // settings are created.
  virtual HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment** environment) = 0;  // 67
};

struct ICoreWebView2_3 : ICoreWebView2_2 {
  static constexpr GUID iid = {0xA0D6DF20, 0x3B92, 0x416D, {0xAA, 0x0C, 0x43, 0x7A, 0x9C, 0x72, 0x78, 0x57}};
  // The request is made while the controller is hidden, as a visible web view cannot be suspended,
  // and it may be declined: the handler is told whether it succeeded. Making the web view visible
  // again resumes it, as slot 69 does.
  virtual HRESULT STDMETHODCALLTYPE TrySuspend(ICoreWebView2TrySuspendCompletedHandler* handler) = 0;  // 68
  virtual HRESULT STDMETHODCALLTYPE Resume() = 0;  // 69
  virtual HRESULT STDMETHODCALLTYPE get_IsSuspended(BOOL* isSuspended) = 0;  // 70
  // The mapping serves a local folder under the given host name, and the access kind decides what
  // other origins may load from it. That enum has no named values here, so a caller has to cast or
  // add one.
  virtual HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(LPCWSTR hostName, LPCWSTR folderPath, COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND accessKind) = 0;  // 71
  virtual HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(LPCWSTR hostName) = 0;  // 72
};

struct ICoreWebView2_4 : ICoreWebView2_3 {
  static constexpr GUID iid = {0x20D02D59, 0x6DF2, 0x42DC, {0xBD, 0x06, 0xF9, 0x8A, 0x69, 0x4B, 0x13, 0x02}};
  // Reports the frames directly in the page. A frame nested in another is reported by that frame,
  // through slot 30 of ICoreWebView2Frame7, so following the whole tree takes both.
  virtual HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameCreatedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 73
  virtual HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken token) = 0;  // 74
  // Raised before the download has written its file, so its handler can still change the target
  // path, cancel the download or take over its display.
  virtual HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 75
  virtual HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken token) = 0;  // 76
};

struct ICoreWebView2_5 : ICoreWebView2_4 {
  static constexpr GUID iid = {0xBEDB11B8, 0xD63C, 0x11EB, {0xB8, 0xBC, 0x02, 0x42, 0xAC, 0x13, 0x00, 0x03}};
  // Raised when a server asks for a client certificate. Unhandled, the choice stays with the
  // runtime.
  virtual HRESULT STDMETHODCALLTYPE add_ClientCertificateRequested(ICoreWebView2ClientCertificateRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 77
  virtual HRESULT STDMETHODCALLTYPE remove_ClientCertificateRequested(EventRegistrationToken token) = 0;  // 78
};

struct ICoreWebView2_6 : ICoreWebView2_5 {
  static constexpr GUID iid = {0x499AADAC, 0xD92C, 0x4589, {0x8A, 0x75, 0x11, 0x1B, 0xFC, 0x16, 0x77, 0x95}};
  virtual HRESULT STDMETHODCALLTYPE OpenTaskManagerWindow() = 0;  // 79
};

struct ICoreWebView2_7 : ICoreWebView2_6 {
  static constexpr GUID iid = {0x79C24D83, 0x09A3, 0x45AE, {0x94, 0x18, 0x48, 0x7F, 0x32, 0xA5, 0x87, 0x40}};
  // Writes the page to the path in the background and reports through the handler, so the file is
  // not complete when the call returns. Null print settings stand for the defaults.
  virtual HRESULT STDMETHODCALLTYPE PrintToPdf(LPCWSTR ResultFilePath, ICoreWebView2PrintSettings* printSettings, ICoreWebView2PrintToPdfCompletedHandler* handler) = 0;  // 80
};

struct ICoreWebView2_8 : ICoreWebView2_7 {
  static constexpr GUID iid = {0xE9632730, 0x6E1E, 0x43AB, {0xB7, 0xB8, 0x7B, 0x2C, 0x9E, 0x62, 0xE0, 0x94}};
  virtual HRESULT STDMETHODCALLTYPE add_IsMutedChanged(ICoreWebView2IsMutedChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 81
  virtual HRESULT STDMETHODCALLTYPE remove_IsMutedChanged(EventRegistrationToken token) = 0;  // 82
  virtual HRESULT STDMETHODCALLTYPE get_IsMuted(BOOL* value) = 0;  // 83
  // Muting concerns the whole web view and not a single document. Whether something would be heard
  // is a separate question, answered by slot 87, which stays true for a muted page that is
  // playing.
  virtual HRESULT STDMETHODCALLTYPE put_IsMuted(BOOL value) = 0;  // 84
  virtual HRESULT STDMETHODCALLTYPE add_IsDocumentPlayingAudioChanged(ICoreWebView2IsDocumentPlayingAudioChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 85
  virtual HRESULT STDMETHODCALLTYPE remove_IsDocumentPlayingAudioChanged(EventRegistrationToken token) = 0;  // 86
  virtual HRESULT STDMETHODCALLTYPE get_IsDocumentPlayingAudio(BOOL* value) = 0;  // 87
};

struct ICoreWebView2_9 : ICoreWebView2_8 {
  static constexpr GUID iid = {0x4D7B2EAB, 0x9FDC, 0x468D, {0xB9, 0x98, 0xA9, 0x26, 0x0B, 0x5E, 0xD6, 0x51}};
  virtual HRESULT STDMETHODCALLTYPE add_IsDefaultDownloadDialogOpenChanged(ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler* handler, EventRegistrationToken* token) = 0;  // 88
  virtual HRESULT STDMETHODCALLTYPE remove_IsDefaultDownloadDialogOpenChanged(EventRegistrationToken token) = 0;  // 89
  virtual HRESULT STDMETHODCALLTYPE get_IsDefaultDownloadDialogOpen(BOOL* value) = 0;  // 90
  virtual HRESULT STDMETHODCALLTYPE OpenDefaultDownloadDialog() = 0;  // 91
  virtual HRESULT STDMETHODCALLTYPE CloseDefaultDownloadDialog() = 0;  // 92
  virtual HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogCornerAlignment(COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT* value) = 0;  // 93
  virtual HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogCornerAlignment(COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT value) = 0;  // 94
  virtual HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogMargin(POINT* value) = 0;  // 95
  // POINT is two 32-bit values passed by value, eight bytes in all, while the getter before it
  // takes a pointer to one. Making this parameter a reference or pointer would compile just as
  // well and pass the runtime an address in place of the coordinates.
  virtual HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogMargin(POINT value) = 0;  // 96
};

struct ICoreWebView2_10 : ICoreWebView2_9 {
  static constexpr GUID iid = {0xB1690564, 0x6F5A, 0x4983, {0x8E, 0x48, 0x31, 0xD1, 0x14, 0x3F, 0xEC, 0xDB}};
  virtual HRESULT STDMETHODCALLTYPE add_BasicAuthenticationRequested(ICoreWebView2BasicAuthenticationRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 97
  virtual HRESULT STDMETHODCALLTYPE remove_BasicAuthenticationRequested(EventRegistrationToken token) = 0;  // 98
};

struct ICoreWebView2_11 : ICoreWebView2_10 {
  static constexpr GUID iid = {0x0BE78E56, 0xC193, 0x4051, {0xB9, 0x43, 0x23, 0xB4, 0x60, 0xC0, 0x8B, 0xDB}};
  // The same call as slot 36 with a session in front, which directs the method to one attached
  // target, such as a frame in another process, instead of the page.
  virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethodForSession(LPCWSTR sessionId, LPCWSTR methodName, LPCWSTR parametersAsJson, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) = 0;  // 99
  virtual HRESULT STDMETHODCALLTYPE add_ContextMenuRequested(ICoreWebView2ContextMenuRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 100
  virtual HRESULT STDMETHODCALLTYPE remove_ContextMenuRequested(EventRegistrationToken token) = 0;  // 101
};

struct ICoreWebView2_12 : ICoreWebView2_11 {
  static constexpr GUID iid = {0x35D69927, 0xBCFA, 0x4566, {0x93, 0x49, 0x6B, 0x3E, 0x0D, 0x15, 0x4C, 0xAC}};
  virtual HRESULT STDMETHODCALLTYPE add_StatusBarTextChanged(ICoreWebView2StatusBarTextChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 102
  virtual HRESULT STDMETHODCALLTYPE remove_StatusBarTextChanged(EventRegistrationToken token) = 0;  // 103
  virtual HRESULT STDMETHODCALLTYPE get_StatusBarText(LPWSTR* value) = 0;  // 104
};

struct ICoreWebView2_13 : ICoreWebView2_12 {
  static constexpr GUID iid = {0xF75F09A8, 0x667E, 0x4983, {0x88, 0xD6, 0xC8, 0x77, 0x3F, 0x31, 0x5E, 0x84}};
  // The way to the profile, whose settings are shared by the web views using it. The colour scheme
  // is set there and not in ICoreWebView2Settings, so code that follows the theme needs a runtime
  // offering at least this version.
  virtual HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile** value) = 0;  // 105
};

struct ICoreWebView2_14 : ICoreWebView2_13 {
  static constexpr GUID iid = {0x6DAA4F10, 0x4A90, 0x4753, {0x88, 0x98, 0x77, 0xC5, 0xDF, 0x53, 0x41, 0x65}};
  virtual HRESULT STDMETHODCALLTYPE add_ServerCertificateErrorDetected(ICoreWebView2ServerCertificateErrorDetectedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 106
  virtual HRESULT STDMETHODCALLTYPE remove_ServerCertificateErrorDetected(EventRegistrationToken token) = 0;  // 107
  // A decision made for a faulty certificate is remembered for the host it was made for; this
  // forgets those decisions, so that the event of slot 106 is raised again. It completes
  // asynchronously, through the handler.
  virtual HRESULT STDMETHODCALLTYPE ClearServerCertificateErrorActions(ICoreWebView2ClearServerCertificateErrorActionsCompletedHandler* handler) = 0;  // 108
};

struct ICoreWebView2_15 : ICoreWebView2_14 {
  static constexpr GUID iid = {0x517B2D1D, 0x7DAE, 0x4A66, {0xA4, 0xF4, 0x10, 0x35, 0x2F, 0xFB, 0x95, 0x18}};
  virtual HRESULT STDMETHODCALLTYPE add_FaviconChanged(ICoreWebView2FaviconChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 109
  virtual HRESULT STDMETHODCALLTYPE remove_FaviconChanged(EventRegistrationToken token) = 0;  // 110
  virtual HRESULT STDMETHODCALLTYPE get_FaviconUri(LPWSTR* value) = 0;  // 111
  // The icon arrives as a stream in the handler, converted to the requested format, whereas slot
  // 111 gives only the address the page named.
  virtual HRESULT STDMETHODCALLTYPE GetFavicon(COREWEBVIEW2_FAVICON_IMAGE_FORMAT format, ICoreWebView2GetFaviconCompletedHandler* completedHandler) = 0;  // 112
};

struct ICoreWebView2_16 : ICoreWebView2_15 {
  static constexpr GUID iid = {0x0EB34DC9, 0x9F91, 0x41E1, {0x86, 0x39, 0x95, 0xCD, 0x59, 0x43, 0x90, 0x6B}};
  // Prints without any dialog, using the given settings or the defaults when they are null.
  // ShowPrintUI, the slot after it, is the one that asks the user.
  virtual HRESULT STDMETHODCALLTYPE Print(ICoreWebView2PrintSettings* printSettings, ICoreWebView2PrintCompletedHandler* handler) = 0;  // 113
  virtual HRESULT STDMETHODCALLTYPE ShowPrintUI(COREWEBVIEW2_PRINT_DIALOG_KIND printDialogKind) = 0;  // 114
  virtual HRESULT STDMETHODCALLTYPE PrintToPdfStream(ICoreWebView2PrintSettings* printSettings, ICoreWebView2PrintToPdfStreamCompletedHandler* handler) = 0;  // 115
};

struct ICoreWebView2_17 : ICoreWebView2_16 {
  static constexpr GUID iid = {0x702E75D4, 0xFD44, 0x434D, {0x9D, 0x70, 0x1A, 0x68, 0xA6, 0xB1, 0x19, 0x2A}};
  // The buffer is shared memory, so its content is not copied into the message. The access kind
  // decides whether the page may write to it, and the additional data is JSON that accompanies it.
  virtual HRESULT STDMETHODCALLTYPE PostSharedBufferToScript(ICoreWebView2SharedBuffer* sharedBuffer, COREWEBVIEW2_SHARED_BUFFER_ACCESS access, LPCWSTR additionalDataAsJson) = 0;  // 116
};

struct ICoreWebView2_18 : ICoreWebView2_17 {
  static constexpr GUID iid = {0x7A626017, 0x28BE, 0x49B2, {0xB8, 0x65, 0x3B, 0xA2, 0xB3, 0x52, 0x2D, 0x90}};
  // Raised before a link to a scheme the browser does not handle is passed to another application,
  // which gives the host a chance to stop the launch.
  virtual HRESULT STDMETHODCALLTYPE add_LaunchingExternalUriScheme(ICoreWebView2LaunchingExternalUriSchemeEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 117
  virtual HRESULT STDMETHODCALLTYPE remove_LaunchingExternalUriScheme(EventRegistrationToken token) = 0;  // 118
};

struct ICoreWebView2_19 : ICoreWebView2_18 {
  static constexpr GUID iid = {0x6921F954, 0x79B0, 0x437F, {0xA9, 0x97, 0xC8, 0x58, 0x11, 0x89, 0x7C, 0x68}};
  virtual HRESULT STDMETHODCALLTYPE get_MemoryUsageTargetLevel(COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL* value) = 0;  // 119
  // A hint that lowers memory use for a web view in the background. It differs from suspending in
  // that the page's scripts go on running.
  virtual HRESULT STDMETHODCALLTYPE put_MemoryUsageTargetLevel(COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL value) = 0;  // 120
};

struct ICoreWebView2_20 : ICoreWebView2_19 {
  static constexpr GUID iid = {0xB4BC1926, 0x7305, 0x11EE, {0xB9, 0x62, 0x02, 0x42, 0xAC, 0x12, 0x00, 0x02}};
  // The identifier of the page's main frame. Frames inside it give theirs through slot 27 of
  // ICoreWebView2Frame5.
  virtual HRESULT STDMETHODCALLTYPE get_FrameId(UINT32* value) = 0;  // 121
};

struct ICoreWebView2_21 : ICoreWebView2_20 {
  static constexpr GUID iid = {0xC4980DEA, 0x587B, 0x43B9, {0x81, 0x43, 0x3E, 0xF3, 0xBF, 0x55, 0x2D, 0x95}};
  // Its handler receives a result object that tells a script's exception from its value. With slot
  // 29 a script that throws and one that returns null both come back as the text null.
  virtual HRESULT STDMETHODCALLTYPE ExecuteScriptWithResult(LPCWSTR javaScript, ICoreWebView2ExecuteScriptWithResultCompletedHandler* handler) = 0;  // 122
};

struct ICoreWebView2_22 : ICoreWebView2_21 {
  static constexpr GUID iid = {0xDB75DFC7, 0xA857, 0x4632, {0xA3, 0x98, 0x69, 0x69, 0xDD, 0xE2, 0x6C, 0x0A}};
  // Adds the origin of the request as a third condition: a mask of 1 | 4 = 5 matches requests from
  // documents and service workers. A filter added here is removed with slot 124 and the same three
  // values.
  virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT ResourceContext, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS requestSourceKinds) = 0;  // 123
  virtual HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilterWithRequestSourceKinds(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT ResourceContext, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS requestSourceKinds) = 0;  // 124
};

// Slots 3 to 20 are nine pairs, a getter followed by its setter. Most changes take effect with the
// next navigation, so settings that the first page relies on have to be made before it is loaded.
struct ICoreWebView2Settings : ::IUnknown {
  static constexpr GUID iid = {0xE562E4F0, 0xD7FA, 0x43AC, {0x8D, 0x71, 0xC0, 0x51, 0x50, 0x49, 0x9F, 0x00}};
  virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* isScriptEnabled) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL isScriptEnabled) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* isWebMessageEnabled) = 0;  // 5
  // Switches the channel between page and host. When it is off, the page's messages raise no
  // WebMessageReceived and the host's cannot be posted.
  virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL isWebMessageEnabled) = 0;  // 6
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* areDefaultScriptDialogsEnabled) = 0;  // 7
  // FALSE silences the runtime's alert, confirm and prompt windows and makes it raise
  // ScriptDialogOpening. A host that turns them off without handling that event leaves the page
  // without dialogs.
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL areDefaultScriptDialogsEnabled) = 0;  // 8
  virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* isStatusBarEnabled) = 0;  // 9
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL isStatusBarEnabled) = 0;  // 10
  virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* areDevToolsEnabled) = 0;  // 11
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL areDevToolsEnabled) = 0;  // 12
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* enabled) = 0;  // 13
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;  // 14
  virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* allowed) = 0;  // 15
  // Governs whether page scripts can reach the objects added through AddHostObjectToScript. It
  // does not touch web messages, which have their own switch in slot 6.
  virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL allowed) = 0;  // 16
  virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* enabled) = 0;  // 17
  // Covers zooming by the user with the keyboard and the mouse wheel. Pinching is a different
  // setting, slot 30, and the host's own put_ZoomFactor works in either case.
  virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;  // 18
  virtual HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* enabled) = 0;  // 19
  // With the built-in error page off, a failed load leaves an empty page, and telling the user is
  // up to the host, which learns of the failure from NavigationCompleted.
  virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL enabled) = 0;  // 20
};

// The settings versions are added one at a time, so a host that can do without a feature queries
// for the version holding it and goes on when the answer is E_NOINTERFACE. A pointer to a later
// version also gives access to all setters of the earlier ones.
struct ICoreWebView2Settings2 : ICoreWebView2Settings {
  static constexpr GUID iid = {0xEE9A0F68, 0xF46C, 0x4E32, {0xAC, 0x23, 0xEF, 0x8C, 0xAC, 0x22, 0x4D, 0x2A}};
  virtual HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) = 0;  // 21
  virtual HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) = 0;  // 22
};

struct ICoreWebView2Settings3 : ICoreWebView2Settings2 {
  static constexpr GUID iid = {0xFDB5AB74, 0xAF33, 0x4854, {0x84, 0xF0, 0x0A, 0x63, 0x1D, 0xEB, 0x5E, 0xBA}};
  virtual HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL* value) = 0;  // 23
  // Covers browser shortcuts such as find, print and reload. Editing keys such as copy and paste
  // keep working with it off.
  virtual HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) = 0;  // 24
};

struct ICoreWebView2Settings4 : ICoreWebView2Settings3 {
  static constexpr GUID iid = {0xCB56846C, 0x4168, 0x4D53, {0xB0, 0x4F, 0x03, 0xB6, 0xD6, 0x79, 0x6F, 0xF2}};
  virtual HRESULT STDMETHODCALLTYPE get_IsPasswordAutosaveEnabled(BOOL* value) = 0;  // 25
  // Passwords and the other form data of slot 28 are switched separately, and changing one leaves
  // the other as it was.
  virtual HRESULT STDMETHODCALLTYPE put_IsPasswordAutosaveEnabled(BOOL value) = 0;  // 26
  virtual HRESULT STDMETHODCALLTYPE get_IsGeneralAutofillEnabled(BOOL* value) = 0;  // 27
  virtual HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL value) = 0;  // 28
};

struct ICoreWebView2Settings5 : ICoreWebView2Settings4 {
  static constexpr GUID iid = {0x183E7052, 0x1D03, 0x43A0, {0xAB, 0x99, 0x98, 0xE0, 0x43, 0xB6, 0x6B, 0x39}};
  virtual HRESULT STDMETHODCALLTYPE get_IsPinchZoomEnabled(BOOL* value) = 0;  // 29
  virtual HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL value) = 0;  // 30
};

struct ICoreWebView2Settings6 : ICoreWebView2Settings5 {
  static constexpr GUID iid = {0x11CB3ACD, 0x9BC8, 0x43B8, {0x83, 0xBF, 0xF4, 0x07, 0x53, 0x71, 0x4F, 0x87}};
  virtual HRESULT STDMETHODCALLTYPE get_IsSwipeNavigationEnabled(BOOL* value) = 0;  // 31
  // Concerns the swipe that goes back or forward in the history on touch input. Pages that scroll
  // sideways are not affected by turning it off.
  virtual HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL value) = 0;  // 32
};

struct ICoreWebView2Settings7 : ICoreWebView2Settings6 {
  static constexpr GUID iid = {0x488DC902, 0x35EF, 0x42D2, {0xBC, 0x7D, 0x94, 0xB6, 0x5C, 0x4B, 0xC4, 0x9C}};
  virtual HRESULT STDMETHODCALLTYPE get_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS* value) = 0;  // 33
  virtual HRESULT STDMETHODCALLTYPE put_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS value) = 0;  // 34
};

struct ICoreWebView2Settings8 : ICoreWebView2Settings7 {
  static constexpr GUID iid = {0x9E6B0E8F, 0x86AD, 0x4E81, {0x81, 0x47, 0xA9, 0xB5, 0xED, 0xB6, 0x86, 0x50}};
  virtual HRESULT STDMETHODCALLTYPE get_IsReputationCheckingRequired(BOOL* value) = 0;  // 35
  virtual HRESULT STDMETHODCALLTYPE put_IsReputationCheckingRequired(BOOL value) = 0;  // 36
};

struct ICoreWebView2Settings9 : ICoreWebView2Settings8 {
  static constexpr GUID iid = {0x0528A73B, 0xE92D, 0x49F4, {0x92, 0x7A, 0xE5, 0x47, 0xDD, 0xDA, 0xA3, 0x7D}};
  virtual HRESULT STDMETHODCALLTYPE get_IsNonClientRegionSupportEnabled(BOOL* value) = 0;  // 37
  // When on, a page can mark regions with the CSS app-region property that act like a title bar,
  // so dragging them moves the host's window.
  virtual HRESULT STDMETHODCALLTYPE put_IsNonClientRegionSupportEnabled(BOOL value) = 0;  // 38
};

// The environment stands for one browser process group and its user data folder. Web views made
// from the same environment share both, so the failure of that browser process reaches all of
// them.
struct ICoreWebView2Environment : ::IUnknown {
  static constexpr GUID iid = {0xB96D755E, 0x0319, 0x4E92, {0xA2, 0x96, 0x23, 0x43, 0x6F, 0x46, 0xA1, 0xFC}};
  // Returns before the controller exists; the handler receives it, or a failure code, from the
  // message loop of the calling thread. A thread that waits for it without dispatching messages
  // waits for ever, because the completion cannot arrive.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;  // 3
  // The headers are one string with a header on each line, and the content is a stream the runtime
  // reads later, after this call has returned. A response without a body takes a null content.
  virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(::IStream* content, int statusCode, LPCWSTR reasonPhrase, LPCWSTR headers, ICoreWebView2WebResourceResponse** response) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* versionInfo) = 0;  // 5
  // Tells that a newer runtime has been installed while this one is in use. The running
  // environment stays on its version, and only an environment made after the old browser process
  // has ended gets the new one.
  virtual HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 6
  virtual HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken token) = 0;  // 7
};

struct ICoreWebView2Environment2 : ICoreWebView2Environment {
  static constexpr GUID iid = {0x41F3632B, 0x5EF4, 0x404F, {0xAD, 0x82, 0x2D, 0x60, 0x6C, 0x5A, 0x9A, 0x21}};
  virtual HRESULT STDMETHODCALLTYPE CreateWebResourceRequest(LPCWSTR uri, LPCWSTR Method, ::IStream* postData, LPCWSTR Headers, ICoreWebView2WebResourceRequest** value) = 0;  // 8
};

struct ICoreWebView2Environment3 : ICoreWebView2Environment2 {
  static constexpr GUID iid = {0x80A22AE3, 0xBE7C, 0x4CE2, {0xAF, 0xE1, 0x5A, 0x50, 0x05, 0x6C, 0xDE, 0xEB}};
  // Makes a controller that draws into a visual the host composes rather than a child window, so
  // the host also has to forward mouse and pointer input. It completes with a handler type of its
  // own.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionController(HWND ParentWindow, ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler* handler) = 0;  // 9
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2PointerInfo(ICoreWebView2PointerInfo** value) = 0;  // 10
};

struct ICoreWebView2Environment4 : ICoreWebView2Environment3 {
  static constexpr GUID iid = {0x20944379, 0x6DCF, 0x41D6, {0xA0, 0xA0, 0xAB, 0xC0, 0xFC, 0x50, 0xDE, 0x0D}};
  virtual HRESULT STDMETHODCALLTYPE GetAutomationProviderForWindow(HWND hwnd, ::IUnknown** value) = 0;  // 11
};

struct ICoreWebView2Environment5 : ICoreWebView2Environment4 {
  static constexpr GUID iid = {0x319E423D, 0xE0D7, 0x4B8D, {0x92, 0x54, 0xAE, 0x94, 0x75, 0xDE, 0x9B, 0x17}};
  // Raised when the browser process of this environment has ended, also after a normal end once
  // its last web view was closed. ProcessFailed on a web view reports failures only, so the two
  // are not interchangeable; this one marks when the user data folder is free again.
  virtual HRESULT STDMETHODCALLTYPE add_BrowserProcessExited(ICoreWebView2BrowserProcessExitedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 12
  virtual HRESULT STDMETHODCALLTYPE remove_BrowserProcessExited(EventRegistrationToken token) = 0;  // 13
};

struct ICoreWebView2Environment6 : ICoreWebView2Environment5 {
  static constexpr GUID iid = {0xE59EE362, 0xACBD, 0x4857, {0x9A, 0x8E, 0xD3, 0x64, 0x4D, 0x94, 0x59, 0xA9}};
  virtual HRESULT STDMETHODCALLTYPE CreatePrintSettings(ICoreWebView2PrintSettings** value) = 0;  // 14
};

struct ICoreWebView2Environment7 : ICoreWebView2Environment6 {
  static constexpr GUID iid = {0x43C22296, 0x3BBD, 0x43A4, {0x9C, 0x00, 0x5C, 0x0D, 0xF6, 0xDD, 0x29, 0xA2}};
  // Gives the folder in effect, which is useful when the environment was created with none and the
  // runtime chose its default.
  virtual HRESULT STDMETHODCALLTYPE get_UserDataFolder(LPWSTR* value) = 0;  // 15
};

struct ICoreWebView2Environment8 : ICoreWebView2Environment7 {
  static constexpr GUID iid = {0xD6EB91DD, 0xC3D2, 0x45E5, {0xBD, 0x29, 0x6D, 0xC2, 0xBC, 0x4D, 0xE9, 0xCF}};
  virtual HRESULT STDMETHODCALLTYPE add_ProcessInfosChanged(ICoreWebView2ProcessInfosChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 16
  virtual HRESULT STDMETHODCALLTYPE remove_ProcessInfosChanged(EventRegistrationToken token) = 0;  // 17
  virtual HRESULT STDMETHODCALLTYPE GetProcessInfos(ICoreWebView2ProcessInfoCollection** value) = 0;  // 18
};

struct ICoreWebView2Environment9 : ICoreWebView2Environment8 {
  static constexpr GUID iid = {0xF06F41BF, 0x4B5A, 0x49D8, {0xB9, 0xF6, 0xFA, 0x16, 0xCD, 0x29, 0xF2, 0x74}};
  // Creates an item but does not show it: the item has to be inserted into the menu that a
  // ContextMenuRequested event offers. The icon stream may be null.
  virtual HRESULT STDMETHODCALLTYPE CreateContextMenuItem(LPCWSTR Label, ::IStream* iconStream, COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND Kind, ICoreWebView2ContextMenuItem** value) = 0;  // 19
};

struct ICoreWebView2Environment10 : ICoreWebView2Environment9 {
  static constexpr GUID iid = {0xEE0EB9DF, 0x6F12, 0x46CE, {0xB5, 0x3F, 0x3F, 0x47, 0xB9, 0xC9, 0x28, 0xE0}};
  // Options are created here, filled in and then passed to slot 21, since profile and private mode
  // are fixed when the controller is created and cannot be changed on it afterwards.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** value) = 0;  // 20
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerWithOptions(HWND ParentWindow, ICoreWebView2ControllerOptions* options, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;  // 21
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionControllerWithOptions(HWND ParentWindow, ICoreWebView2ControllerOptions* options, ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler* handler) = 0;  // 22
};

// The controller is the web view's link to the window: size, visibility, focus and lifetime are
// handled here, page content through the ICoreWebView2 it returns. The web view works only as long
// as the controller is open, so the owner keeps a reference to both.
struct ICoreWebView2Controller : ::IUnknown {
  static constexpr GUID iid = {0x4D00C0D1, 0x9434, 0x4EB6, {0x80, 0x78, 0x86, 0x97, 0xA5, 0x60, 0x33, 0x4F}};
  virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* isVisible) = 0;  // 3
  // Hides the page and lets it be throttled. The runtime does not notice by itself that the host's
  // window was minimised, so the host passes that on here.
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;  // 5
  // RECT is taken by value and is in the parent's client coordinates, by default in physical
  // pixels. A fill of an 800 by 600 client area is {0, 0, 800, 600}: right and bottom are edges
  // and not a width and height, which differ as soon as left or top is not 0.
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;  // 6
  virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoomFactor) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoomFactor) = 0;  // 8
  virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 9
  virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken token) = 0;  // 10
  // Sets both at once, so that the page is laid out a single time. Calling slots 6 and 8 one after
  // the other shows an intermediate state.
  virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoomFactor) = 0;  // 11
  // Moves the keyboard focus into the web view. It fails while the web view is not visible, so a
  // request made in that state has to be repeated once it is shown.
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) = 0;  // 12
  // Raised when the user tabs past the last element of the page, or back past the first. The
  // reason in its arguments gives the direction, and a host with controls of its own moves its
  // focus there.
  virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 13
  virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken token) = 0;  // 14
  virtual HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 15
  virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) = 0;  // 16
  virtual HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 17
  virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) = 0;  // 18
  // Key presses inside the page go to the runtime's windows and not to the host's message loop, so
  // the host's own shortcuts have to be recognised in this event.
  virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 19
  virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) = 0;  // 20
  virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parentWindow) = 0;  // 21
  virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parentWindow) = 0;  // 22
  // To be called when the host's window has moved while the web view kept its place within it. The
  // bounds are unchanged then, so the runtime would otherwise keep old screen positions for
  // pop-ups and accessibility.
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;  // 23
  // Ends the web view and frees its browser resources without waiting for the last Release; it
  // also lets go of the registered handlers, which breaks reference cycles through them. Calls on
  // the web view afterwards fail, so unregistering handlers by token belongs before it.
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;  // 24
  // Unlike the creation of the controller this is a plain getter: the web view already exists when
  // the controller arrives.
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) = 0;  // 25
};

struct ICoreWebView2Controller2 : ICoreWebView2Controller {
  static constexpr GUID iid = {0xC979903E, 0xD4CA, 0x4228, {0x92, 0xEB, 0x47, 0xEE, 0x3F, 0xA9, 0x6E, 0xAB}};
  virtual HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* value) = 0;  // 26
  // The colour shows before a page has painted and behind pages without a background. It is passed
  // by value as four bytes with alpha first, and partly transparent values are refused: alpha has
  // to be 0 or 255.
  virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) = 0;  // 27
};

struct ICoreWebView2Controller3 : ICoreWebView2Controller2 {
  static constexpr GUID iid = {0xF9614724, 0x5D2B, 0x41DC, {0xAE, 0xF7, 0x73, 0xD6, 0x2B, 0x51, 0x54, 0x3B}};
  virtual HRESULT STDMETHODCALLTYPE get_RasterizationScale(double* scale) = 0;  // 28
  // The scale covers the monitor's DPI and the system's text scale, 1.5 for a monitor at 150 per
  // cent. It multiplies with the zoom factor instead of replacing it.
  virtual HRESULT STDMETHODCALLTYPE put_RasterizationScale(double scale) = 0;  // 29
  virtual HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL* value) = 0;  // 30
  // While this is on, the runtime updates the scale when the window changes monitor. A host that
  // sets the scale through slot 29 turns it off, or its value is overwritten at the next change.
  virtual HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL value) = 0;  // 31
  virtual HRESULT STDMETHODCALLTYPE add_RasterizationScaleChanged(ICoreWebView2RasterizationScaleChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 32
  virtual HRESULT STDMETHODCALLTYPE remove_RasterizationScaleChanged(EventRegistrationToken token) = 0;  // 33
  virtual HRESULT STDMETHODCALLTYPE get_BoundsMode(COREWEBVIEW2_BOUNDS_MODE* boundsMode) = 0;  // 34
  // Decides whether the bounds are read as raw pixels or multiplied by the rasterization scale, so
  // changing the mode changes the meaning of every rectangle passed to put_Bounds.
  virtual HRESULT STDMETHODCALLTYPE put_BoundsMode(COREWEBVIEW2_BOUNDS_MODE boundsMode) = 0;  // 35
};

struct ICoreWebView2Controller4 : ICoreWebView2Controller3 {
  static constexpr GUID iid = {0x97D418D5, 0xA426, 0x4E49, {0xA1, 0x51, 0xE1, 0xA1, 0x0F, 0x32, 0x7D, 0x9E}};
  virtual HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* value) = 0;  // 36
  // FALSE keeps drags from outside from reaching the page. A host that wants to receive dropped
  // files itself needs this, as the web view's own drop target otherwise takes them first.
  virtual HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) = 0;  // 37
};

struct ICoreWebView2Profile : ::IUnknown {
  static constexpr GUID iid = {0x79110AD3, 0xCD5D, 0x4373, {0x8B, 0xC3, 0xC6, 0x06, 0x58, 0xF1, 0x7A, 0x5F}};
  virtual HRESULT STDMETHODCALLTYPE get_ProfileName(LPWSTR* value) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled(BOOL* value) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE get_ProfilePath(LPWSTR* value) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE get_DefaultDownloadFolderPath(LPWSTR* value) = 0;  // 6
  virtual HRESULT STDMETHODCALLTYPE put_DefaultDownloadFolderPath(LPCWSTR value) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE get_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME* value) = 0;  // 8
  // Changes prefers-color-scheme for pages and also the runtime's own menus and dialogs. Pages
  // already open are updated, so the host can call it whenever the theme changes.
  virtual HRESULT STDMETHODCALLTYPE put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME value) = 0;  // 9
};

// Here the direction is reversed: the host implements the object and the runtime calls the getters
// while the environment is being created. Changing the object afterwards has no effect on that
// environment.
struct ICoreWebView2EnvironmentOptions : ::IUnknown {
  static constexpr GUID iid = {0x2FDE08A8, 0x1E9A, 0x4766, {0x8C, 0x05, 0x95, 0xA9, 0xCE, 0xB9, 0xD1, 0xC5}};
  // An implementation allocates the returned string with CoTaskMemAlloc, because the runtime frees
  // it. A pointer to a literal or to the buffer of a std::wstring would be handed to
  // CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;  // 6
  virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;  // 8
  // The getter's result is a BOOL, four bytes, to be written as TRUE or FALSE. Writing through a
  // bool* would set only one of them.
  virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) = 0;  // 9
  virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;  // 10
};

struct ICoreWebView2ControllerOptions : ::IUnknown {
  static constexpr GUID iid = {0x12AAE616, 0x8CCB, 0x44EC, {0xBC, 0xB3, 0xEB, 0x18, 0x31, 0x88, 0x16, 0x35}};
  virtual HRESULT STDMETHODCALLTYPE get_ProfileName(LPWSTR* value) = 0;  // 3
  // Web views with different profile names under the same user data folder keep separate cookies
  // and storage but share the browser process.
  virtual HRESULT STDMETHODCALLTYPE put_ProfileName(LPCWSTR value) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled(BOOL* value) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE put_IsInPrivateModeEnabled(BOOL value) = 0;  // 6
};

struct ICoreWebView2WebResourceRequestedEventArgs : ::IUnknown {
  static constexpr GUID iid = {0x453E667F, 0x12C7, 0x49D4, {0xBE, 0x6D, 0xDD, 0xBE, 0x79, 0x56, 0xF5, 0x7A}};
  virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) = 0;  // 4
  // Setting a response answers the request without the network; leaving it unset lets the request
  // continue as usual. The response comes from slot 4 of the environment.
  virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;  // 5
  // Lets the handler return before it has an answer. The request then waits until Complete is
  // called on the deferral, so each path, failures included, has to reach it or the page's load
  // hangs.
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;  // 6
  // Gives the actual kind of this request, also when it was caught by a filter for ALL.
  virtual HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) = 0;  // 7
};

struct ICoreWebView2WebResourceRequestedEventArgs2 : ICoreWebView2WebResourceRequestedEventArgs {
  static constexpr GUID iid = {0x9C562C24, 0xB219, 0x4D7F, {0x92, 0xF6, 0xB1, 0x87, 0xFB, 0xBA, 0xDD, 0x56}};
  // Gives the source of one request, a single bit of the mask that slot 123 takes. A runtime
  // without this version returns E_NOINTERFACE for the arguments object, so it is queried for each
  // event.
  virtual HRESULT STDMETHODCALLTYPE get_RequestedSourceKind(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS* value) = 0;  // 8
};

struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : ::IUnknown {
  static constexpr GUID iid = {0x4E8A3389, 0xC9D8, 0x4BD2, {0xB6, 0xB5, 0x12, 0x4F, 0xEE, 0x6C, 0xC1, 0x4D}};
  // The result is valid only when errorCode is a success, and is borrowed for the length of the
  // call: keeping it takes an AddRef, which a smart pointer does when it is assigned from the raw
  // pointer.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Environment* result) = 0;  // 3
};

struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : ::IUnknown {
  static constexpr GUID iid = {0x6C4819F3, 0xC9B7, 0x4260, {0x81, 0x27, 0xC9, 0xF5, 0xBD, 0xE7, 0xF6, 0x8C}};
  // Called once for each creation request. The window may have been destroyed between the request
  // and this call, so an implementation checks that its owner still exists before it uses the
  // controller.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Controller* result) = 0;  // 3
};

struct ICoreWebView2NavigationStartingEventHandler : ::IUnknown {
  static constexpr GUID iid = {0x9ADBE429, 0xF36D, 0x432B, {0x9D, 0xDC, 0xF8, 0x88, 0x1F, 0xBD, 0x76, 0xE3}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) = 0;  // 3
};

struct ICoreWebView2NavigationStartingEventArgs : ::IUnknown {
  static constexpr GUID iid = {0x5B495469, 0xE119, 0x438A, {0x9B, 0x18, 0x76, 0x04, 0xF2, 0x5F, 0x2E, 0x49}};
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) = 0;  // 4
  // A redirect raises the event again for the new address with the same navigation identifier. A
  // handler that permits addresses therefore sees each hop, and one that counts navigations has to
  // leave these out.
  virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* isRedirected) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** requestHeaders) = 0;  // 6
  virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;  // 7
  // The arguments offer no deferral, so the decision has to be made before Invoke returns. A
  // cancelled navigation still ends with a NavigationCompleted event, marked as not successful.
  virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;  // 8
  // Pairs this event with its NavigationCompleted. Completions can belong to an earlier navigation
  // that was just replaced, so a host waiting for a particular one compares this number and not
  // the order of events.
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) = 0;  // 9
};

struct ICoreWebView2NewWindowRequestedEventHandler : ::IUnknown {
  static constexpr GUID iid = {0xD4C185FE, 0xC81C, 0x4989, {0x97, 0xAF, 0x2D, 0x3F, 0xA7, 0xAB, 0x56, 0x51}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) = 0;  // 3
};

struct ICoreWebView2NewWindowRequestedEventArgs : ::IUnknown {
  static constexpr GUID iid = {0x34ACB11C, 0xFC37, 0x4418, {0x91, 0x32, 0xF9, 0xC2, 0x1D, 0x1E, 0xAF, 0xB9}};
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;  // 3
  // The web view given here becomes the new window, which keeps the opener relation between the
  // two pages. It has to come from the same environment and must not have been navigated yet.
  virtual HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* newWindow) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** newWindow) = 0;  // 5
  // TRUE keeps the runtime from opening its own pop-up. Set without a new window, the request is
  // dropped, which is what a host does after passing the address to another program.
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;  // 6
  virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;  // 7
  // Tells a click from a script opening windows on its own, which lets a handler treat the two
  // differently.
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) = 0;  // 8
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;  // 9
  virtual HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures** value) = 0;  // 10
};

struct ICoreWebView2DownloadStartingEventHandler : ::IUnknown {
  static constexpr GUID iid = {0xEFEDC989, 0xC396, 0x41CA, {0x83, 0xF7, 0x07, 0xF8, 0x45, 0xA5, 0x57, 0x24}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2DownloadStartingEventArgs* args) = 0;  // 3
};

struct ICoreWebView2DownloadStartingEventArgs : ::IUnknown {
  static constexpr GUID iid = {0xE99BBE21, 0x43E9, 0x4544, {0xA7, 0x32, 0x28, 0x27, 0x64, 0xEA, 0xFA, 0x60}};
  virtual HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** downloadOperation) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;  // 4
  // Cancelling stops the download, whereas put_Handled in slot 9 lets it continue and only hides
  // the runtime's download display.
  virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* resultFilePath) = 0;  // 6
  // Takes a full path with the file name. The suggestion is read with slot 6; an existing file of
  // the same name is a matter for the handler, as the chosen path is used as given.
  virtual HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR resultFilePath) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;  // 8
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;  // 9
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;  // 10
};

struct ICoreWebView2DownloadOperation : ::IUnknown {
  static constexpr GUID iid = {0x3D6B6CF2, 0xAFE1, 0x44C7, {0xA9, 0x95, 0xC6, 0x51, 0x17, 0x71, 0x43, 0x36}};
  virtual HRESULT STDMETHODCALLTYPE add_BytesReceivedChanged(ICoreWebView2BytesReceivedChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE remove_BytesReceivedChanged(EventRegistrationToken token) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE add_EstimatedEndTimeChanged(ICoreWebView2EstimatedEndTimeChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE remove_EstimatedEndTimeChanged(EventRegistrationToken token) = 0;  // 6
  // A download goes on long after its starting event, so its end is learned from this event. The
  // operation has to be kept referenced for as long as its state is of interest.
  virtual HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE remove_StateChanged(EventRegistrationToken token) = 0;  // 8
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;  // 9
  virtual HRESULT STDMETHODCALLTYPE get_ContentDisposition(LPWSTR* contentDisposition) = 0;  // 10
  virtual HRESULT STDMETHODCALLTYPE get_MimeType(LPWSTR* mimeType) = 0;  // 11
  // The total is signed and can be -1 when the server did not announce a size, so it is checked
  // before it is used to compute a percentage.
  virtual HRESULT STDMETHODCALLTYPE get_TotalBytesToReceive(INT64* totalBytesToReceive) = 0;  // 12
  virtual HRESULT STDMETHODCALLTYPE get_BytesReceived(INT64* bytesReceived) = 0;  // 13
  virtual HRESULT STDMETHODCALLTYPE get_EstimatedEndTime(LPWSTR* estimatedEndTime) = 0;  // 14
  virtual HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* resultFilePath) = 0;  // 15
  virtual HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE* downloadState) = 0;  // 16
  virtual HRESULT STDMETHODCALLTYPE get_InterruptReason(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON* interruptReason) = 0;  // 17
  virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;  // 18
  virtual HRESULT STDMETHODCALLTYPE Pause() = 0;  // 19
  virtual HRESULT STDMETHODCALLTYPE Resume() = 0;  // 20
  virtual HRESULT STDMETHODCALLTYPE get_CanResume(BOOL* canResume) = 0;  // 21
};

struct ICoreWebView2NavigationCompletedEventHandler : ::IUnknown {
  static constexpr GUID iid = {0xD33A35BF, 0x1C49, 0x4F98, {0x93, 0xAB, 0x00, 0x6E, 0x05, 0x33, 0xFE, 0x1C}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) = 0;  // 3
};

struct ICoreWebView2NavigationCompletedEventArgs : ::IUnknown {
  static constexpr GUID iid = {0x30D68B7D, 0x20D9, 0x4752, {0xA9, 0xCA, 0xEC, 0x84, 0x48, 0xFB, 0xB5, 0xC1}};
  virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* isSuccess) = 0;  // 3
  // Read together with slot 3: the status explains a failure, and for a successful navigation it
  // holds nothing of use.
  virtual HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* webErrorStatus) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) = 0;  // 5
};

struct ICoreWebView2NavigationCompletedEventArgs2 : ICoreWebView2NavigationCompletedEventArgs {
  static constexpr GUID iid = {0xFDF8B738, 0xEE1E, 0x4DB2, {0xA3, 0x29, 0x8D, 0x7D, 0x7B, 0x74, 0xD7, 0x92}};
  // The status is 0 when no HTTP response was involved, for example when the server could not be
  // reached, so 0 is to be read as the absence of an answer. The arguments object is queried for
  // this version at each event.
  virtual HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* value) = 0;  // 6
};

struct ICoreWebView2ScriptDialogOpeningEventHandler : ::IUnknown {
  static constexpr GUID iid = {0xEF381BF9, 0xAFA8, 0x4E37, {0x91, 0xC4, 0x8A, 0xC4, 0x85, 0x24, 0xBD, 0xFB}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ScriptDialogOpeningEventArgs* args) = 0;  // 3
};

struct ICoreWebView2ScriptDialogOpeningEventArgs : ::IUnknown {
  static constexpr GUID iid = {0x7390BB70, 0xABE0, 0x4843, {0x95, 0x29, 0xF1, 0x43, 0xB3, 0x1B, 0x03, 0xD6}};
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_SCRIPT_DIALOG_KIND* kind) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE get_Message(LPWSTR* message) = 0;  // 5
  // Records the OK answer; it does not end the wait. If the event finishes without it, the dialog
  // counts as cancelled.
  virtual HRESULT STDMETHODCALLTYPE Accept() = 0;  // 6
  virtual HRESULT STDMETHODCALLTYPE get_DefaultText(LPWSTR* defaultText) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE get_ResultText(LPWSTR* resultText) = 0;  // 8
  // For a prompt, the text the page receives once Accept has been called. It has to be set before
  // the deferral completes, because the script continues from then on.
  virtual HRESULT STDMETHODCALLTYPE put_ResultText(LPCWSTR resultText) = 0;  // 9
  // The page's script stands still until the event is answered. Showing a modal window inside
  // Invoke would run a message loop within the runtime's call; taking a deferral, returning and
  // completing it after the window has closed avoids that.
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;  // 10
};

struct ICoreWebView2WindowCloseRequestedEventHandler : ::IUnknown {
  static constexpr GUID iid = {0x5C19E9E0, 0x092F, 0x486B, {0xAF, 0xFA, 0xCA, 0x82, 0x31, 0x91, 0x30, 0x39}};
  // The arguments are a plain IUnknown because the event carries no data. What matters is the
  // sender, or the owner the handler already knows.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ::IUnknown* args) = 0;  // 3
};

struct ICoreWebView2WebResourceRequestedEventHandler : ::IUnknown {
  static constexpr GUID iid = {0xAB00B74C, 0x15F1, 0x4646, {0x80, 0xE8, 0xE7, 0x63, 0x41, 0xD2, 0x5D, 0x71}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args) = 0;  // 3
};

struct ICoreWebView2WebResourceRequest : ::IUnknown {
  static constexpr GUID iid = {0x97055CD4, 0x512C, 0x4264, {0x8B, 0x5F, 0xE3, 0xF4, 0x46, 0xCE, 0xA6, 0xA5}};
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) = 0;  // 6
  // A request without a body gives a null stream together with a success code, so the pointer is
  // tested as well as the HRESULT.
  virtual HRESULT STDMETHODCALLTYPE get_Content(::IStream** content) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE put_Content(::IStream* content) = 0;  // 8
  virtual HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) = 0;  // 9
};

struct ICoreWebView2WebResourceResponse : ::IUnknown {
  static constexpr GUID iid = {0xAAFCC94F, 0xFA27, 0x48FD, {0x97, 0xDF, 0x83, 0x0E, 0xF7, 0x5A, 0xAE, 0xC9}};
  virtual HRESULT STDMETHODCALLTYPE get_Content(::IStream** content) = 0;  // 3
  // The stream is read by the runtime when it needs the data, so it has to stay valid beyond the
  // event; the reference the response holds takes care of that for a reference-counted stream.
  virtual HRESULT STDMETHODCALLTYPE put_Content(::IStream* content) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE get_StatusCode(int* statusCode) = 0;  // 6
  virtual HRESULT STDMETHODCALLTYPE put_StatusCode(int statusCode) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reasonPhrase) = 0;  // 8
  virtual HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reasonPhrase) = 0;  // 9
};

struct ICoreWebView2HttpRequestHeaders : ::IUnknown {
  static constexpr GUID iid = {0xE86CAC0E, 0x5523, 0x465C, {0xB5, 0x36, 0x8F, 0xB9, 0xFC, 0x8C, 0x8C, 0x60}};
  // Gives a single value, and the caller frees it. For a header that may be missing, Contains in
  // slot 5 answers the question without depending on how a missing name is reported here.
  virtual HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** value) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) = 0;  // 6
  virtual HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) = 0;  // 8
};

struct ICoreWebView2HttpResponseHeaders : ::IUnknown {
  static constexpr GUID iid = {0x03C5FF5A, 0x9B45, 0x4A88, {0x88, 0x1C, 0x89, 0xA9, 0xF3, 0x28, 0x61, 0x9C}};
  // Appending keeps a header of the same name that is already there, as needed for several
  // Set-Cookie lines. The request's SetHeader replaces the old value instead.
  virtual HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** value) = 0;  // 6
  virtual HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) = 0;  // 7
};

// The iterator starts on the first header, so a loop tests slot 4, reads slot 3 and then moves on.
// Starting with MoveNext would skip the first header.
struct ICoreWebView2HttpHeadersCollectionIterator : ::IUnknown {
  static constexpr GUID iid = {0x0702FC30, 0xF43B, 0x47BB, {0xAB, 0x52, 0xA4, 0x2C, 0xB5, 0x52, 0xAD, 0x9F}};
  // Both results are separate allocations, and the caller frees each of them.
  virtual HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* hasCurrent) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE MoveNext(BOOL* hasNext) = 0;  // 5
};

struct ICoreWebView2Deferral : ::IUnknown {
  static constexpr GUID iid = {0xC10E7F7B, 0xB585, 0x46F0, {0xA6, 0x23, 0x8B, 0xEF, 0xBF, 0x3E, 0x4E, 0xE0}};
  // Resumes what was held back, using what the event arguments contain at this moment; changes
  // made to them afterwards come too late. It is called once for each deferral.
  virtual HRESULT STDMETHODCALLTYPE Complete() = 0;  // 3
};

struct ICoreWebView2WebMessageReceivedEventHandler : ::IUnknown {
  static constexpr GUID iid = {0x57213F19, 0x00E6, 0x49FA, {0x8E, 0x07, 0x89, 0x8E, 0xA0, 0x1E, 0xCB, 0xD2}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;  // 3
};

struct ICoreWebView2WebMessageReceivedEventArgs : ::IUnknown {
  static constexpr GUID iid = {0x0F99A40C, 0xE962, 0x4207, {0x9E, 0x92, 0xE3, 0xD5, 0x42, 0xEF, 0xF8, 0x49}};
  // The address of the document that posted the message, reported by the runtime and not by the
  // page. A check of the sender's origin uses this and never a field inside the message.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) = 0;  // 4
  // Succeeds only if the page posted a string; for an object or a number it returns a failure
  // code, and slot 4 has the content. For a posted string slot 4 gives the same text in JSON form,
  // with quotes and escapes.
  virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) = 0;  // 5
};

struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : ::IUnknown {
  static constexpr GUID iid = {0xB99369F3, 0x9B11, 0x47B5, {0xBC, 0x6F, 0x8E, 0x78, 0x95, 0xFC, 0xEA, 0x17}};
  // The result is the script's identifier and is valid during the call only, so it is copied if
  // the script is to be removed later. The slots equal those of the ExecuteScript handler, yet the
  // identifiers differ: QueryInterface on the handler has to recognise this one.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR result) = 0;  // 3
};

struct ICoreWebView2ExecuteScriptCompletedHandler : ::IUnknown {
  static constexpr GUID iid = {0x49511172, 0xCC67, 0x4BCA, {0x99, 0x23, 0x13, 0x71, 0x12, 0xF4, 0xC4, 0xCC}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR result) = 0;  // 3
};

struct ICoreWebView2ProcessFailedEventHandler : ::IUnknown {
  static constexpr GUID iid = {0x79E0AEA4, 0x990B, 0x42D9, {0xAA, 0x1D, 0x0F, 0xCC, 0x2E, 0x5B, 0xC7, 0xF1}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) = 0;  // 3
};

struct ICoreWebView2ProcessFailedEventArgs : ::IUnknown {
  static constexpr GUID iid = {0x8155A9A4, 0x1474, 0x4A86, {0x8C, 0xAE, 0x15, 0x1B, 0x0F, 0xA6, 0xB8, 0xCA}};
  // Newer runtimes offer more detail in later versions of the arguments; this first one tells the
  // kind only.
  virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* value) = 0;  // 3
};

struct ICoreWebView2ContainsFullScreenElementChangedEventHandler : ::IUnknown {
  static constexpr GUID iid = {0xE45D98B1, 0xAFEF, 0x45BE, {0x8B, 0xAF, 0x6C, 0x77, 0x28, 0x86, 0x7F, 0x73}};
  // As no state comes with the event, an implementation asks the web view for it.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ::IUnknown* args) = 0;  // 3
};

struct ICoreWebView2FrameCreatedEventHandler : ::IUnknown {
  static constexpr GUID iid = {0x38059770, 0x9BAA, 0x11EB, {0xA8, 0xB3, 0x02, 0x42, 0xAC, 0x13, 0x00, 0x03}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2FrameCreatedEventArgs* args) = 0;  // 3
};

struct ICoreWebView2FrameCreatedEventArgs : ::IUnknown {
  static constexpr GUID iid = {0x4D6E7B5E, 0x9BAA, 0x11EB, {0xA8, 0xB3, 0x02, 0x42, 0xAC, 0x13, 0x00, 0x03}};
  // The frame has to be kept by the handler if its events are wanted: handlers are added during
  // this call, before the frame's document has had the chance to send anything.
  virtual HRESULT STDMETHODCALLTYPE get_Frame(ICoreWebView2Frame** value) = 0;  // 3
};

// A frame object stands for the frame element and not for one document, so it stays the same when
// the frame navigates and ends when the element is removed.
struct ICoreWebView2Frame : ::IUnknown {
  static constexpr GUID iid = {0xF1131A5E, 0x9BA9, 0x11EB, {0xA8, 0xB3, 0x02, 0x42, 0xAC, 0x13, 0x00, 0x03}};
  virtual HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* name) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE add_NameChanged(ICoreWebView2FrameNameChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE remove_NameChanged(EventRegistrationToken token) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScriptWithOrigins(LPCWSTR name, ::tagVARIANT* object, UINT32 originsCount, LPCWSTR* origins) = 0;  // 6
  virtual HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE add_Destroyed(ICoreWebView2FrameDestroyedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 8
  virtual HRESULT STDMETHODCALLTYPE remove_Destroyed(EventRegistrationToken token) = 0;  // 9
  // Worth asking before work that was put off, because a frame can go away between an event and
  // the step that answers it; its other methods fail from then on.
  virtual HRESULT STDMETHODCALLTYPE IsDestroyed(BOOL* destroyed) = 0;  // 10
};

// Adds what a bridge to a frame needs, navigation events, scripts and messages. A runtime that
// knows only ICoreWebView2Frame can name its frames but not talk to them, so this version is
// queried before any of it is used.
struct ICoreWebView2Frame2 : ICoreWebView2Frame {
  static constexpr GUID iid = {0x7A6A5834, 0xD185, 0x4DBF, {0xB6, 0x3F, 0x4A, 0x9B, 0xC4, 0x31, 0x07, 0xD4}};
  virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2FrameNavigationStartingEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 11
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) = 0;  // 12
  virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2FrameContentLoadingEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 13
  virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) = 0;  // 14
  virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2FrameNavigationCompletedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 15
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) = 0;  // 16
  virtual HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(ICoreWebView2FrameDOMContentLoadedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 17
  virtual HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken token) = 0;  // 18
  // Runs in this frame's current document. Slot 29 of ICoreWebView2 has the same signature but
  // runs in the top-level page, so an answer to a frame has to be sent through the frame it came
  // from.
  virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;  // 19
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR webMessageAsJson) = 0;  // 20
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR webMessageAsString) = 0;  // 21
  // The handler type differs from that of the web view's event because the sender is a frame. The
  // arguments type is the same, so the reading of source and content can be shared by both
  // handlers.
  virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2FrameWebMessageReceivedEventHandler* handler, EventRegistrationToken* token) = 0;  // 22
  virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) = 0;  // 23
};

struct ICoreWebView2Frame3 : ICoreWebView2Frame2 {
  static constexpr GUID iid = {0xB50D82CC, 0xCC28, 0x481D, {0x96, 0x14, 0xCB, 0x04, 0x88, 0x95, 0xE6, 0xA0}};
  virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2FramePermissionRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 24
  virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) = 0;  // 25
};

struct ICoreWebView2Frame4 : ICoreWebView2Frame3 {
  static constexpr GUID iid = {0x188782DC, 0x92AA, 0x4732, {0xAB, 0x3C, 0xFC, 0xC5, 0x9F, 0x6F, 0x68, 0xB9}};
  virtual HRESULT STDMETHODCALLTYPE PostSharedBufferToScript(ICoreWebView2SharedBuffer* sharedBuffer, COREWEBVIEW2_SHARED_BUFFER_ACCESS access, LPCWSTR additionalDataAsJson) = 0;  // 26
};

struct ICoreWebView2Frame5 : ICoreWebView2Frame4 {
  static constexpr GUID iid = {0x99D199C4, 0x7305, 0x11EE, {0xB9, 0x62, 0x02, 0x42, 0xAC, 0x12, 0x00, 0x02}};
  // A number that identifies the frame without holding a reference to it, comparable with the one
  // from slot 121 for the main frame.
  virtual HRESULT STDMETHODCALLTYPE get_FrameId(UINT32* value) = 0;  // 27
};

struct ICoreWebView2Frame6 : ICoreWebView2Frame5 {
  static constexpr GUID iid = {0x0DE611FD, 0x31E9, 0x5DDC, {0x9D, 0x71, 0x95, 0xED, 0xA2, 0x6E, 0xFF, 0x32}};
  virtual HRESULT STDMETHODCALLTYPE add_ScreenCaptureStarting(ICoreWebView2FrameScreenCaptureStartingEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 28
  virtual HRESULT STDMETHODCALLTYPE remove_ScreenCaptureStarting(EventRegistrationToken token) = 0;  // 29
};

struct ICoreWebView2Frame7 : ICoreWebView2Frame6 {
  static constexpr GUID iid = {0x3598CFA2, 0xD85D, 0x5A9F, {0x92, 0x28, 0x4D, 0xDE, 0x1F, 0x59, 0xEC, 0x64}};
  // Reports the children of this frame. Registering it again on each frame that arrives follows
  // nested frames to any depth; it uses the arguments type of the web view's FrameCreated event.
  virtual HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameChildFrameCreatedEventHandler* eventHandler, EventRegistrationToken* token) = 0;  // 30
  virtual HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken token) = 0;  // 31
};

struct ICoreWebView2FrameDestroyedEventHandler : ::IUnknown {
  static constexpr GUID iid = {0x59DD7B4C, 0x9BAA, 0x11EB, {0xA8, 0xB3, 0x02, 0x42, 0xAC, 0x13, 0x00, 0x03}};
  // The point at which to drop the references and tokens kept for the frame; the sender identifies
  // which one ended, as the arguments are empty.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Frame* sender, ::IUnknown* args) = 0;  // 3
};

struct ICoreWebView2FrameNavigationStartingEventHandler : ::IUnknown {
  static constexpr GUID iid = {0xE79908BF, 0x2D5D, 0x4968, {0x83, 0xDB, 0x26, 0x3F, 0xEA, 0x2C, 0x1D, 0xA3}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Frame* sender, ICoreWebView2NavigationStartingEventArgs* args) = 0;  // 3
};

struct ICoreWebView2FrameNavigationCompletedEventHandler : ::IUnknown {
  static constexpr GUID iid = {0x609302AD, 0x0E36, 0x4F9A, {0xA2, 0x10, 0x6A, 0x45, 0x27, 0x28, 0x42, 0xA9}};
  // The arguments carry the same navigation identifier as the frame's starting event, so the two
  // can be paired as they are for the page.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Frame* sender, ICoreWebView2NavigationCompletedEventArgs* args) = 0;  // 3
};

struct ICoreWebView2FrameDOMContentLoadedEventHandler : ::IUnknown {
  static constexpr GUID iid = {0x38D9520D, 0x340F, 0x4D1E, {0xA7, 0x75, 0x43, 0xFC, 0xE9, 0x75, 0x36, 0x83}};
  // The arguments type is only declared, not defined, so an implementation can receive the pointer
  // but not read from it; the event itself is the information.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Frame* sender, ICoreWebView2DOMContentLoadedEventArgs* args) = 0;  // 3
};

struct ICoreWebView2FrameWebMessageReceivedEventHandler : ::IUnknown {
  static constexpr GUID iid = {0xE371E005, 0x6D1D, 0x4517, {0x93, 0x4B, 0xA8, 0xF1, 0x62, 0x9C, 0x62, 0xA5}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Frame* sender, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;  // 3
};

struct ICoreWebView2FrameChildFrameCreatedEventHandler : ::IUnknown {
  static constexpr GUID iid = {0x569E40E7, 0x46B7, 0x563D, {0x83, 0xAE, 0x10, 0x73, 0x15, 0x56, 0x64, 0xD7}};
  // The sender is the parent and the new frame is in the arguments. Mixing them up still compiles,
  // because both are ICoreWebView2Frame pointers.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Frame* sender, ICoreWebView2FrameCreatedEventArgs* args) = 0;  // 3
};

// Later versions of the options interfaces that our objects do not implement: their identifiers, so a
// QueryInterface for one is recognised and answered with E_NOINTERFACE.
inline constexpr GUID IID_ICoreWebView2EnvironmentOptions2 = {0xFF85C98A, 0x1BA7, 0x4A6B, {0x90, 0xC8, 0x2B, 0x75, 0x2C, 0x89, 0xE9, 0xE2}};  // base IUnknown
// The numbered environment options derive from IUnknown and not from each other, so one cannot
// stand in for the next. Answering this identifier with an ICoreWebView2EnvironmentOptions pointer
// would make the runtime call slot 3 expecting this interface's first method and reach
// get_AdditionalBrowserArguments.
inline constexpr GUID IID_ICoreWebView2EnvironmentOptions3 = {0x4A5C436E, 0xA9E3, 0x4A2E, {0x89, 0xC3, 0x91, 0x0D, 0x35, 0x13, 0xF5, 0xCC}};  // base IUnknown
inline constexpr GUID IID_ICoreWebView2EnvironmentOptions4 = {0xAC52D13F, 0x0D38, 0x475A, {0x9D, 0xCA, 0x87, 0x65, 0x80, 0xD6, 0x79, 0x3E}};  // base IUnknown
inline constexpr GUID IID_ICoreWebView2EnvironmentOptions5 = {0x0AE35D64, 0xC47F, 0x4464, {0x81, 0x4E, 0x25, 0x9C, 0x34, 0x5D, 0x15, 0x01}};  // base IUnknown
inline constexpr GUID IID_ICoreWebView2EnvironmentOptions6 = {0x57D29CC3, 0xC84F, 0x42A0, {0xB0, 0xE2, 0xEF, 0xFB, 0xD5, 0xE1, 0x79, 0xDE}};  // base IUnknown
inline constexpr GUID IID_ICoreWebView2EnvironmentOptions7 = {0xC48D539F, 0xE39F, 0x441C, {0xAE, 0x68, 0x1F, 0x66, 0xE5, 0x70, 0xBD, 0xC5}};  // base IUnknown
inline constexpr GUID IID_ICoreWebView2EnvironmentOptions8 = {0x7C7ECF51, 0xE918, 0x5CAF, {0x85, 0x3C, 0xE9, 0xA2, 0xBC, 0xC2, 0x77, 0x75}};  // base IUnknown
// The controller options do form a chain: the first version ends at slot 6, so this one's own
// methods begin at slot 7. An object with only the first version's vtable has nothing there, which
// is why it must not claim this identifier.
inline constexpr GUID IID_ICoreWebView2ControllerOptions2 = {0x06C991D8, 0x9E7E, 0x11ED, {0xA8, 0xFC, 0x02, 0x42, 0xAC, 0x12, 0x00, 0x02}};  // base ICoreWebView2ControllerOptions
inline constexpr GUID IID_ICoreWebView2ControllerOptions3 = {0xB32B191A, 0x8998, 0x57CA, {0xB7, 0xCB, 0xE0, 0x46, 0x17, 0xE4, 0xCE, 0x4A}};  // base ICoreWebView2ControllerOptions2
inline constexpr GUID IID_ICoreWebView2ControllerOptions4 = {0x21EB052F, 0xAD39, 0x555E, {0x82, 0x4A, 0xC8, 0x7B, 0x09, 0x1D, 0x4D, 0x36}};  // base ICoreWebView2ControllerOptions3

}  // namespace webview2
