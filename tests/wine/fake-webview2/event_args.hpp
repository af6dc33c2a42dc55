// The argument objects the stand-in hands to our handlers when a test raises an event, and the objects
// they lead to (a download operation, a resource request with its headers, a response, a deferral).
// Each keeps what our handler set, so the stand-in can log our answer once the handler returns.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "com_object.hpp"
#include "com_pointer.hpp"
#include "win32/webview2/webview2_abi.hpp"

namespace fake_webview2 {

using Headers = std::vector<std::pair<std::wstring, std::wstring>>;

// A deferral that runs `completed` the first time it is completed.
ComPtr<webview2::ICoreWebView2Deferral> make_deferral(std::string_view event, std::function<void()> completed);

class NavigationStartingArgs final : public ComObject<webview2::ICoreWebView2NavigationStartingEventArgs> {
 public:
  NavigationStartingArgs(std::wstring uri, UINT64 id);
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE get_RequestHeaders(webview2::ICoreWebView2HttpRequestHeaders** headers) override;
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override;
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override;
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override;
  BOOL cancel = FALSE;

 private:
  std::wstring uri_;
  UINT64 id_;
};

// A navigation's outcome: `success`, or the reason it failed, for the navigation of that id, and the
// HTTP status of its answer (0 when no HTTP answer came).
class NavigationCompletedArgs final : public ComObject<webview2::ICoreWebView2NavigationCompletedEventArgs2> {
 public:
  NavigationCompletedArgs(bool success, webview2::COREWEBVIEW2_WEB_ERROR_STATUS status, UINT64 id, int http_status);
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(webview2::COREWEBVIEW2_WEB_ERROR_STATUS* value) override;
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override;
  HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* value) override;

 private:
  bool success_;
  webview2::COREWEBVIEW2_WEB_ERROR_STATUS status_;
  UINT64 id_;
  int http_status_;
};

// A script dialog the page opens while the runtime's own dialogs are off. The handler's answer is
// `accepted` (Accept) and `result_text`; `answered` runs once the handler has returned without a
// deferral, or when its deferral completes.
class ScriptDialogOpeningArgs final : public ComObject<webview2::ICoreWebView2ScriptDialogOpeningEventArgs> {
 public:
  ScriptDialogOpeningArgs(std::wstring uri, webview2::COREWEBVIEW2_SCRIPT_DIALOG_KIND kind, std::wstring message,
                          std::wstring default_text);
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE get_Kind(webview2::COREWEBVIEW2_SCRIPT_DIALOG_KIND* kind) override;
  HRESULT STDMETHODCALLTYPE get_Message(LPWSTR* message) override;
  HRESULT STDMETHODCALLTYPE Accept() override;
  HRESULT STDMETHODCALLTYPE get_DefaultText(LPWSTR* defaultText) override;
  HRESULT STDMETHODCALLTYPE get_ResultText(LPWSTR* resultText) override;
  HRESULT STDMETHODCALLTYPE put_ResultText(LPCWSTR resultText) override;
  HRESULT STDMETHODCALLTYPE GetDeferral(webview2::ICoreWebView2Deferral** deferral) override;

  bool accepted = false;
  std::wstring result_text;
  bool deferred = false;
  std::function<void()> on_deferral_complete;

 private:
  std::wstring uri_;
  webview2::COREWEBVIEW2_SCRIPT_DIALOG_KIND kind_;
  std::wstring message_;
  std::wstring default_text_;
};

class NewWindowRequestedArgs final : public ComObject<webview2::ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  explicit NewWindowRequestedArgs(std::wstring uri);
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE put_NewWindow(webview2::ICoreWebView2* newWindow) override;
  HRESULT STDMETHODCALLTYPE get_NewWindow(webview2::ICoreWebView2** newWindow) override;
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override;
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE GetDeferral(webview2::ICoreWebView2Deferral** deferral) override;
  HRESULT STDMETHODCALLTYPE get_WindowFeatures(webview2::ICoreWebView2WindowFeatures** value) override;
  BOOL handled = FALSE;
  ComPtr<webview2::ICoreWebView2> new_window;

 private:
  std::wstring uri_;
};

class DownloadStartingArgs final : public ComObject<webview2::ICoreWebView2DownloadStartingEventArgs> {
 public:
  DownloadStartingArgs(std::wstring uri, std::wstring proposed_path);
  HRESULT STDMETHODCALLTYPE get_DownloadOperation(webview2::ICoreWebView2DownloadOperation** operation) override;
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override;
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override;
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) override;
  HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR path) override;
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override;
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;
  HRESULT STDMETHODCALLTYPE GetDeferral(webview2::ICoreWebView2Deferral** deferral) override;
  BOOL cancel = FALSE;
  BOOL handled = FALSE;
  std::wstring result_path;

 private:
  ComPtr<webview2::ICoreWebView2DownloadOperation> operation_;
};

// What our handler answered a resource request with (through put_Response).
struct ResourceAnswer {
  bool given = false;
  int status = 0;
  std::wstring reason;
  Headers headers;
  std::string body;
};

class WebResourceRequestedArgs final : public ComObject<webview2::ICoreWebView2WebResourceRequestedEventArgs2> {
 public:
  WebResourceRequestedArgs(ComPtr<webview2::ICoreWebView2WebResourceRequest> request,
                           webview2::COREWEBVIEW2_WEB_RESOURCE_CONTEXT context, std::function<void()> on_complete);
  HRESULT STDMETHODCALLTYPE get_Request(webview2::ICoreWebView2WebResourceRequest** request) override;
  HRESULT STDMETHODCALLTYPE get_Response(webview2::ICoreWebView2WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE put_Response(webview2::ICoreWebView2WebResourceResponse* response) override;
  HRESULT STDMETHODCALLTYPE GetDeferral(webview2::ICoreWebView2Deferral** deferral) override;
  HRESULT STDMETHODCALLTYPE get_ResourceContext(webview2::COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override;
  HRESULT STDMETHODCALLTYPE get_RequestedSourceKind(webview2::COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS* value) override;
  bool deferred = false;
  ResourceAnswer answer() const;

 private:
  ComPtr<webview2::ICoreWebView2WebResourceRequest> request_;
  ComPtr<webview2::ICoreWebView2WebResourceResponse> response_;
  webview2::COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_;
  std::function<void()> on_complete_;
};

class WebMessageReceivedArgs final : public ComObject<webview2::ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  WebMessageReceivedArgs(std::wstring source, std::wstring text);
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) override;

 private:
  std::wstring source_;
  std::wstring text_;
};

// A resource request as the runtime hands it over; `content` may be null (no body).
ComPtr<webview2::ICoreWebView2WebResourceRequest> make_resource_request(std::wstring uri, std::wstring method,
                                                                        Headers headers, ComPtr<IStream> content);
// The response object Environment::CreateWebResourceResponse makes.
ComPtr<webview2::ICoreWebView2WebResourceResponse> make_resource_response(ComPtr<IStream> content, int status,
                                                                          std::wstring reason, Headers headers);
// "Name: value" lines separated by CR LF, as CreateWebResourceResponse takes them.
Headers parse_header_block(std::wstring_view block);
// A request body that logs every Read ({"call":"RequestBody.Read","cb":…,"read":…}).
ComPtr<IStream> make_request_body(std::string bytes);
// A stream over a copy of `bytes`.
ComPtr<IStream> make_memory_stream(std::string_view bytes);

}  // namespace fake_webview2
