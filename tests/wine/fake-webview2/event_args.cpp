/*
 * Provides the COM objects that a fake WebView2 runtime passes to event handlers, with the
 * headers, streams, requests, responses and deferrals they carry. A handler reads an args object
 * through its getters and writes its decision back through its setters, which keep the decision in
 * the args object. For a web resource event the decision leaves as a ResourceAnswer, copied out of
 * the handler's response by WebResourceRequestedArgs::answer. A handler that needs more time can
 * take a deferral from the args that support one, and completing it runs the callback supplied
 * with them. Interface calls are mostly logged through CallRecord, and an object returned through
 * an out pointer carries a reference the caller must release.
 */
#include "event_args.hpp"

#include <algorithm>
#include <cstring>

#include "call_log.hpp"

namespace fake_webview2 {
namespace {

using namespace webview2;

// Returns the null check as an HRESULT, so a BOOL getter can pass the result straight to finish
// and log E_POINTER without a branch of its own.
HRESULT put_bool(BOOL value, BOOL* out) {
  if (out == nullptr) return E_POINTER;
  *out = value;
  return S_OK;
}

// A one-shot completion: the callback runs on the first Complete only. Releasing the object
// without calling Complete drops the callback unrun, so whatever waits for it keeps waiting.
class Deferral final : public ComObject<ICoreWebView2Deferral> {
 public:
  Deferral(std::string_view event, std::function<void()> completed)
      : ComObject("ICoreWebView2Deferral", {IID_IUnknown, ICoreWebView2Deferral::iid}),
        event_(event),
        completed_(std::move(completed)) {}
  HRESULT STDMETHODCALLTYPE Complete() override {
    CallRecord record("ICoreWebView2Deferral.Complete");
    record.arg("event", event_);
    // An empty function means either that Complete has already run or that no callback was given
    // at creation. Both cases report ERROR_INVALID_STATE.
    if (!completed_) return record.finish(HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
    // The callback is moved out before it runs, so a nested or later Complete finds nothing to
    // call. It also lets the callback release this deferral, because no member is touched after
    // the call.
    auto completed = std::move(completed_);
    // A moved-from std::function is left in an unspecified state, so it is cleared explicitly for
    // the test above to be reliable.
    completed_ = nullptr;
    // Finished before the callback starts, so calls made by the callback are not recorded inside
    // this one.
    record.finish(S_OK);
    completed();
    return S_OK;
  }

 private:
  // An owned copy, because the string_view given to the constructor may not outlive the deferral.
  std::string event_;
  std::function<void()> completed_;
};

// Walks its own copy of the headers, so appending to the collection it came from neither
// invalidates it nor shows up in it. It starts on the first header, so a caller reads the current
// one before calling MoveNext.
class HeadersIterator final : public ComObject<ICoreWebView2HttpHeadersCollectionIterator> {
 public:
  explicit HeadersIterator(Headers headers)
      : ComObject("ICoreWebView2HttpHeadersCollectionIterator", {IID_IUnknown, ICoreWebView2HttpHeadersCollectionIterator::iid}),
        headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override {
    CallRecord record("ICoreWebView2HttpHeadersCollectionIterator.GetCurrentHeader");
    if (name == nullptr || value == nullptr) return record.finish(E_POINTER);
    // Covers an empty list as well as a walk that has passed the last header.
    if (at_ >= headers_.size()) return record.finish(E_INVALIDARG);
    copy_to_caller(headers_[at_].first, name);
    return record.finish(copy_to_caller(headers_[at_].second, value));
  }
  HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* hasCurrent) override {
    CallRecord record("ICoreWebView2HttpHeadersCollectionIterator.get_HasCurrentHeader");
    return record.finish(put_bool(at_ < headers_.size(), hasCurrent));
  }
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* hasNext) override {
    CallRecord record("ICoreWebView2HttpHeadersCollectionIterator.MoveNext");
    // The position stops at the list's size. With two headers, the first MoveNext goes to 1 and
    // reports TRUE, the second goes to 2 and reports FALSE, and a third stays at 2 and reports
    // FALSE again.
    if (at_ < headers_.size()) ++at_;
    return record.finish(put_bool(at_ < headers_.size(), hasNext));
  }

 private:
  Headers headers_;
  // Index of the current header, from 0 to headers_.size(), where the size itself means past the
  // end.
  std::size_t at_ = 0;
};

// Finds the first header whose name matches without regard to case, so "content-type" finds
// "Content-Type". The result points into the given list and holds only until that list changes;
// null means no match or a null name.
const std::wstring* find_header(const Headers& headers, LPCWSTR name) {
  if (name == nullptr) return nullptr;
  for (const auto& [key, value] : headers) {
    if (_wcsicmp(key.c_str(), name) == 0) return &value;
  }
  return nullptr;
}

// Headers of a request, fixed at construction: the calls that would change them return E_NOTIMPL,
// so lookups and iterators keep giving the same answers.
class RequestHeaders final : public ComObject<ICoreWebView2HttpRequestHeaders> {
 public:
  explicit RequestHeaders(Headers headers)
      : ComObject("ICoreWebView2HttpRequestHeaders", {IID_IUnknown, ICoreWebView2HttpRequestHeaders::iid}),
        headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override {
    CallRecord record("ICoreWebView2HttpRequestHeaders.GetHeader");
    record.arg("name", name);
    const std::wstring* found = find_header(headers_, name);
    // A missing header is an error here, unlike in Contains, which reports FALSE with a success
    // code.
    if (found == nullptr) return record.finish(HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
    return record.finish(copy_to_caller(*found, value));
  }
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** value) override {
    CallRecord record("ICoreWebView2HttpRequestHeaders.GetHeaders");
    record.arg("name", name);
    if (value == nullptr) return record.finish(E_POINTER);
    // Collects each header of that name in its original order, where GetHeader gives just the
    // first. No match, or a null name, still succeeds and yields an iterator with no current
    // header.
    Headers matching;
    for (const auto& header : headers_) {
      if (name != nullptr && _wcsicmp(header.first.c_str(), name) == 0) matching.push_back(header);
    }
    *value = new HeadersIterator(std::move(matching));
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override {
    CallRecord record("ICoreWebView2HttpRequestHeaders.Contains");
    record.arg("name", name);
    return record.finish(put_bool(find_header(headers_, name) != nullptr, value));
  }
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) override {
    return CallRecord("ICoreWebView2HttpRequestHeaders.SetHeader").arg("name", name).arg("value", value).finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) override {
    return CallRecord("ICoreWebView2HttpRequestHeaders.RemoveHeader").arg("name", name).finish(E_NOTIMPL);
  }
  // The new iterator's initial reference passes to the caller, so there is no AddRef here. Each
  // call starts a separate walk from the first header.
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) override {
    CallRecord record("ICoreWebView2HttpRequestHeaders.GetIterator");
    if (value == nullptr) return record.finish(E_POINTER);
    *value = new HeadersIterator(headers_);
    return record.finish(S_OK);
  }

 private:
  Headers headers_;
};

// Headers of a response. Unlike the request's, they can grow after creation, so a handler may
// still add to them once the response exists.
class ResponseHeaders final : public ComObject<ICoreWebView2HttpResponseHeaders> {
 public:
  explicit ResponseHeaders(Headers headers)
      : ComObject("ICoreWebView2HttpResponseHeaders", {IID_IUnknown, ICoreWebView2HttpResponseHeaders::iid}),
        headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override {
    CallRecord record("ICoreWebView2HttpResponseHeaders.AppendHeader");
    record.arg("name", name).arg("value", value);
    // Checked before the append because building a std::wstring from a null pointer is undefined.
    if (name == nullptr || value == nullptr) return record.finish(E_INVALIDARG);
    // Adds without replacing. After appending "A: 1" and then "a: 2", the list holds both, and
    // GetHeader for "A" returns "1" because the lookup stops at the first match.
    headers_.emplace_back(name, value);
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override {
    CallRecord record("ICoreWebView2HttpResponseHeaders.Contains");
    return record.finish(put_bool(find_header(headers_, name) != nullptr, value));
  }
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override {
    CallRecord record("ICoreWebView2HttpResponseHeaders.GetHeader");
    const std::wstring* found = find_header(headers_, name);
    if (found == nullptr) return record.finish(HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
    return record.finish(copy_to_caller(*found, value));
  }
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** /*value*/) override {
    return CallRecord("ICoreWebView2HttpResponseHeaders.GetHeaders").arg("name", name).finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) override {
    CallRecord record("ICoreWebView2HttpResponseHeaders.GetIterator");
    if (value == nullptr) return record.finish(E_POINTER);
    *value = new HeadersIterator(headers_);
    return record.finish(S_OK);
  }
  // Direct access for ResourceResponse::answer, which reads the list without going through a
  // logged interface call.
  const Headers& headers() const { return headers_; }

 private:
  Headers headers_;
};

// The request a handler sees. Its URI, method, headers and body are set at construction, and the
// put methods log their argument and return E_NOTIMPL without changing anything.
class ResourceRequest final : public ComObject<ICoreWebView2WebResourceRequest> {
 public:
  // The header object is made once here, so repeated get_Headers calls hand out the same object.
  // Adopt takes over the reference that new created.
  ResourceRequest(std::wstring uri, std::wstring method, Headers headers, ComPtr<IStream> content)
      : ComObject("ICoreWebView2WebResourceRequest", {IID_IUnknown, ICoreWebView2WebResourceRequest::iid}),
        uri_(std::move(uri)),
        method_(std::move(method)),
        headers_(ComPtr<ICoreWebView2HttpRequestHeaders>::adopt(new RequestHeaders(std::move(headers)))),
        content_(std::move(content)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    return CallRecord("ICoreWebView2WebResourceRequest.get_Uri").finish(copy_to_caller(uri_, uri));
  }
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) override {
    return CallRecord("ICoreWebView2WebResourceRequest.put_Uri").arg("uri", uri).finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
    return CallRecord("ICoreWebView2WebResourceRequest.get_Method").finish(copy_to_caller(method_, method));
  }
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) override {
    return CallRecord("ICoreWebView2WebResourceRequest.put_Method").arg("method", method).finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
    CallRecord record("ICoreWebView2WebResourceRequest.get_Content");
    if (content == nullptr) return record.finish(E_POINTER);
    copy_to(content_, content);
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override {
    return CallRecord("ICoreWebView2WebResourceRequest.put_Content").object("content", content).finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
    CallRecord record("ICoreWebView2WebResourceRequest.get_Headers");
    if (headers == nullptr) return record.finish(E_POINTER);
    copy_to(headers_, headers);
    return record.finish(S_OK);
  }

 private:
  std::wstring uri_;
  std::wstring method_;
  ComPtr<ICoreWebView2HttpRequestHeaders> headers_;
  ComPtr<IStream> content_;
};

// Reads a whole stream into a string in chunks of up to 4096 bytes; a null stream gives an empty
// string. The stream is left where reading stopped, not where it was found.
std::string read_all(IStream* stream) {
  std::string bytes;
  if (stream == nullptr) return bytes;
  LARGE_INTEGER start{};
  // Rewinds first, so the result doesn't depend on how far someone has already read or written.
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  char chunk[4096];
  for (;;) {
    ULONG read = 0;
    // Only a failure or zero bytes ends the loop. A short read is kept and followed by another, so
    // 5000 bytes may arrive as 4096, then 904, then 0. After a failure, the bytes gathered so far
    // are returned.
    if (FAILED(stream->Read(chunk, sizeof chunk, &read)) || read == 0) break;
    bytes.append(chunk, read);
  }
  return bytes;
}

// The response a handler builds and may go on changing. Nothing is copied out until answer is
// called, so changes made before then count.
class ResourceResponse final : public ComObject<ICoreWebView2WebResourceResponse> {
 public:
  ResourceResponse(ComPtr<IStream> content, int status, std::wstring reason, Headers headers)
      : ComObject("ICoreWebView2WebResourceResponse", {IID_IUnknown, ICoreWebView2WebResourceResponse::iid}),
        content_(std::move(content)),
        status_(status),
        reason_(std::move(reason)),
        headers_(new ResponseHeaders(std::move(headers))) {}
  // Gives up the reference held since construction. A caller that got the headers through
  // get_Headers has its own reference, so the header object can outlive the response.
  ~ResourceResponse() override { headers_->Release(); }
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
    CallRecord record("ICoreWebView2WebResourceResponse.get_Content");
    if (content == nullptr) return record.finish(E_POINTER);
    copy_to(content_, content);
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override {
    // Share rather than adopt, because the caller keeps its own reference to the stream.
    content_ = ComPtr<IStream>::share(content);
    return CallRecord("ICoreWebView2WebResourceResponse.put_Content").object("content", content).finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) override {
    CallRecord record("ICoreWebView2WebResourceResponse.get_Headers");
    if (headers == nullptr) return record.finish(E_POINTER);
    // The raw pointer does no counting by itself, so the caller's reference has to be added by
    // hand before the pointer is handed out.
    headers_->AddRef();
    *headers = headers_;
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override {
    CallRecord record("ICoreWebView2WebResourceResponse.get_StatusCode");
    if (status == nullptr) return record.finish(E_POINTER);
    *status = status_;
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override {
    status_ = status;
    return CallRecord("ICoreWebView2WebResourceResponse.put_StatusCode").arg("statusCode", status).finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override {
    return CallRecord("ICoreWebView2WebResourceResponse.get_ReasonPhrase").finish(copy_to_caller(reason_, reason));
  }
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) override {
    // Null is stored as an empty phrase, since assigning a null pointer to a std::wstring is
    // undefined.
    reason_ = reason != nullptr ? reason : L"";
    return CallRecord("ICoreWebView2WebResourceResponse.put_ReasonPhrase").arg("reasonPhrase", reason).finish(S_OK);
  }
  // Copies the current status, reason, headers and body into a plain value that stays usable after
  // the response is gone. Though const, it moves the content stream: read_all rewinds it and reads
  // to the end. A second call therefore returns the body again.
  ResourceAnswer answer() const {
    return ResourceAnswer{true, status_, reason_, headers_->headers(), read_all(content_.get())};
  }

 private:
  ComPtr<IStream> content_;
  int status_;
  std::wstring reason_;
  // Kept as the concrete class, not the interface, because answer needs headers(), which the COM
  // interface lacks. It holds one reference, released in the destructor.
  ResponseHeaders* headers_;
};

// Describes a download without performing one. The URI is the one given, the MIME type is fixed
// and the content disposition is empty, while sizes, state, end time and result path answer
// E_NOTIMPL.
class DownloadOperation final : public ComObject<ICoreWebView2DownloadOperation> {
 public:
  explicit DownloadOperation(std::wstring uri)
      : ComObject("ICoreWebView2DownloadOperation", {IID_IUnknown, ICoreWebView2DownloadOperation::iid}), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE add_BytesReceivedChanged(ICoreWebView2BytesReceivedChangedEventHandler*, EventRegistrationToken* token) override {
    return add("BytesReceivedChanged", token);
  }
  // Has nothing to undo, since add stores no handler; the token is not checked and the call isn't
  // logged. The other two remove methods work the same way.
  HRESULT STDMETHODCALLTYPE remove_BytesReceivedChanged(EventRegistrationToken) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE add_EstimatedEndTimeChanged(ICoreWebView2EstimatedEndTimeChangedEventHandler*, EventRegistrationToken* token) override {
    return add("EstimatedEndTimeChanged", token);
  }
  HRESULT STDMETHODCALLTYPE remove_EstimatedEndTimeChanged(EventRegistrationToken) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler*, EventRegistrationToken* token) override {
    return add("StateChanged", token);
  }
  HRESULT STDMETHODCALLTYPE remove_StateChanged(EventRegistrationToken) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    return CallRecord("ICoreWebView2DownloadOperation.get_Uri").finish(copy_to_caller(uri_, uri));
  }
  HRESULT STDMETHODCALLTYPE get_ContentDisposition(LPWSTR* value) override {
    return CallRecord("ICoreWebView2DownloadOperation.get_ContentDisposition").finish(copy_to_caller(L"", value));
  }
  HRESULT STDMETHODCALLTYPE get_MimeType(LPWSTR* value) override {
    return CallRecord("ICoreWebView2DownloadOperation.get_MimeType").finish(copy_to_caller(L"application/octet-stream", value));
  }
  HRESULT STDMETHODCALLTYPE get_TotalBytesToReceive(INT64*) override {
    return CallRecord("ICoreWebView2DownloadOperation.get_TotalBytesToReceive").finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE get_BytesReceived(INT64*) override {
    return CallRecord("ICoreWebView2DownloadOperation.get_BytesReceived").finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE get_EstimatedEndTime(LPWSTR*) override {
    return CallRecord("ICoreWebView2DownloadOperation.get_EstimatedEndTime").finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR*) override {
    return CallRecord("ICoreWebView2DownloadOperation.get_ResultFilePath").finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE*) override {
    return CallRecord("ICoreWebView2DownloadOperation.get_State").finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE get_InterruptReason(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON*) override {
    return CallRecord("ICoreWebView2DownloadOperation.get_InterruptReason").finish(E_NOTIMPL);
  }
  // Succeeds so that a caller's cancel path can go on, but no state changes, while Pause and
  // Resume report E_NOTIMPL.
  HRESULT STDMETHODCALLTYPE Cancel() override { return CallRecord("ICoreWebView2DownloadOperation.Cancel").finish(S_OK); }
  HRESULT STDMETHODCALLTYPE Pause() override { return CallRecord("ICoreWebView2DownloadOperation.Pause").finish(E_NOTIMPL); }
  HRESULT STDMETHODCALLTYPE Resume() override { return CallRecord("ICoreWebView2DownloadOperation.Resume").finish(E_NOTIMPL); }
  HRESULT STDMETHODCALLTYPE get_CanResume(BOOL*) override {
    return CallRecord("ICoreWebView2DownloadOperation.get_CanResume").finish(E_NOTIMPL);
  }

 private:
  // Shared by the three add methods. It logs the subscription under the event's name and issues a
  // token, but the handler is not passed in, so it is neither referenced nor called.
  HRESULT add(std::string_view event, EventRegistrationToken* token) {
    CallRecord record("ICoreWebView2DownloadOperation.add_" + std::string(event));
    if (token == nullptr) return record.finish(E_POINTER);
    // One counter serves the three events, so tokens are distinct within this object. They start
    // at 1, so a zero token is never issued.
    token->value = ++last_token_;
    return record.finish(S_OK);
  }
  std::wstring uri_;
  INT64 last_token_ = 0;
};

// A request body as the runtime streams it to us: each Read is logged with the size asked for.
class RequestBody final : public ComObject<IStream> {
 public:
  // Lists ISequentialStream beside IStream so that a reader asking only for the simpler base
  // interface is also answered.
  explicit RequestBody(std::string bytes)
      : ComObject("RequestBody", {IID_IUnknown, IID_ISequentialStream, IID_IStream}), bytes_(std::move(bytes)) {}
  // Copies from the current position and moves it on. With a 10-byte body and reads of 4, the
  // counts are 4, 4 and 2; the last returns S_FALSE, and further reads give 0 with S_FALSE.
  HRESULT STDMETHODCALLTYPE Read(void* into, ULONG size, ULONG* read) override {
    CallRecord record("RequestBody.Read");
    record.arg("cb", static_cast<std::int64_t>(size));
    if (into == nullptr) return record.finish(STG_E_INVALIDPOINTER);
    // The subtraction cannot wrap because at_ never passes the body's size: Read advances by at
    // most what is left, and Seek clamps. Keep that true in new code that moves at_.
    const std::size_t count = std::min<std::size_t>(size, bytes_.size() - at_);
    std::memcpy(into, bytes_.data() + at_, count);
    at_ += count;
    // The count is optional for the caller, as the stream interface allows. It fits a ULONG
    // because it is at most size.
    if (read != nullptr) *read = static_cast<ULONG>(count);
    record.arg("read", static_cast<std::int64_t>(count));
    // S_FALSE means fewer bytes than asked for. A read that ends exactly at the last byte still
    // returns S_OK, so the end shows only on the next read.
    return record.finish(count < size ? S_FALSE : S_OK);
  }
  // The body is read-only, so Write and SetSize refuse access and the bytes stay as constructed.
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
  // Moves relative to the start, the current position or the end; an origin other than the first
  // two counts as the end. In a 10-byte body, -3 from the end gives 7, and 50 from the start gives
  // 10.
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    const long long base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? static_cast<long long>(at_)
                                                                                    : static_cast<long long>(bytes_.size());
    const long long target = base + move.QuadPart;
    // A target before the start fails and leaves the position where it was. The test must come
    // before the cast to an unsigned type, which would turn a negative value into a huge one.
    if (target < 0) return STG_E_INVALIDFUNCTION;
    // A target past the end is clamped to the end, which Read relies on. The reported position is
    // the clamped one.
    at_ = std::min<std::size_t>(static_cast<std::size_t>(target), bytes_.size());
    if (position != nullptr) position->QuadPart = at_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  // Reports the type and the full size, regardless of the read position. The other fields are
  // zeroed, so the name is null even if the caller asked for one, and there is no string to free.
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = bytes_.size();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  std::string bytes_;
  // Read position in bytes, from 0 to bytes_.size().
  std::size_t at_ = 0;
};

}  // namespace

// Takes over the bytes and returns a stream placed at their start. Use this one where the log
// should show how the body is read; make_memory_stream gives a plain system stream without that
// logging.
ComPtr<IStream> make_request_body(std::string bytes) {
  return ComPtr<IStream>::adopt(new RequestBody(std::move(bytes)));
}

// The event name serves only to identify the deferral in the log. An empty callback is accepted,
// but then even the first Complete reports ERROR_INVALID_STATE.
ComPtr<ICoreWebView2Deferral> make_deferral(std::string_view event, std::function<void()> completed) {
  return ComPtr<ICoreWebView2Deferral>::adopt(new Deferral(event, std::move(completed)));
}

// NavigationStarting
NavigationStartingArgs::NavigationStartingArgs(std::wstring uri, UINT64 id)
    : ComObject("ICoreWebView2NavigationStartingEventArgs", {IID_IUnknown, ICoreWebView2NavigationStartingEventArgs::iid}),
      uri_(std::move(uri)),
      id_(id) {}
HRESULT NavigationStartingArgs::get_Uri(LPWSTR* uri) {
  return CallRecord("ICoreWebView2NavigationStartingEventArgs.get_Uri").finish(copy_to_caller(uri_, uri));
}
HRESULT NavigationStartingArgs::get_IsUserInitiated(BOOL* value) {
  return CallRecord("ICoreWebView2NavigationStartingEventArgs.get_IsUserInitiated").finish(put_bool(FALSE, value));
}
HRESULT NavigationStartingArgs::get_IsRedirected(BOOL* value) {
  return CallRecord("ICoreWebView2NavigationStartingEventArgs.get_IsRedirected").finish(put_bool(FALSE, value));
}
// Makes a new, empty collection on each call, so a handler finds no headers here and two calls
// return different objects.
HRESULT NavigationStartingArgs::get_RequestHeaders(ICoreWebView2HttpRequestHeaders** headers) {
  CallRecord record("ICoreWebView2NavigationStartingEventArgs.get_RequestHeaders");
  if (headers == nullptr) return record.finish(E_POINTER);
  *headers = new RequestHeaders({});
  return record.finish(S_OK);
}
HRESULT NavigationStartingArgs::get_Cancel(BOOL* value) {
  return CallRecord("ICoreWebView2NavigationStartingEventArgs.get_Cancel").finish(put_bool(cancel, value));
}
// Stores the choice and returns. A later call replaces an earlier one, so a handler can still take
// a cancel back.
HRESULT NavigationStartingArgs::put_Cancel(BOOL value) {
  cancel = value;
  return CallRecord("ICoreWebView2NavigationStartingEventArgs.put_Cancel").flag("cancel", value).finish(S_OK);
}
HRESULT NavigationStartingArgs::get_NavigationId(UINT64* id) {
  CallRecord record("ICoreWebView2NavigationStartingEventArgs.get_NavigationId");
  if (id == nullptr) return record.finish(E_POINTER);
  *id = id_;
  return record.finish(S_OK);
}

// NavigationCompleted
NavigationCompletedArgs::NavigationCompletedArgs(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status, UINT64 id,
                                                 int http_status)
    : ComObject("ICoreWebView2NavigationCompletedEventArgs",
                {IID_IUnknown, ICoreWebView2NavigationCompletedEventArgs::iid,
                 ICoreWebView2NavigationCompletedEventArgs2::iid}),
      success_(success),
      status_(status),
      id_(id),
      http_status_(http_status) {}
HRESULT NavigationCompletedArgs::get_IsSuccess(BOOL* value) {
  return CallRecord("ICoreWebView2NavigationCompletedEventArgs.get_IsSuccess").finish(put_bool(success_ ? TRUE : FALSE, value));
}
HRESULT NavigationCompletedArgs::get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* value) {
  CallRecord record("ICoreWebView2NavigationCompletedEventArgs.get_WebErrorStatus");
  if (value == nullptr) return record.finish(E_POINTER);
  *value = status_;
  return record.finish(S_OK);
}
HRESULT NavigationCompletedArgs::get_NavigationId(UINT64* value) {
  CallRecord record("ICoreWebView2NavigationCompletedEventArgs.get_NavigationId");
  if (value == nullptr) return record.finish(E_POINTER);
  *value = id_;
  return record.finish(S_OK);
}
// Belongs to the second version of the interface, which is why the log name has a 2 and the
// constructor lists that interface ID too.
HRESULT NavigationCompletedArgs::get_HttpStatusCode(int* value) {
  CallRecord record("ICoreWebView2NavigationCompletedEventArgs2.get_HttpStatusCode");
  if (value == nullptr) return record.finish(E_POINTER);
  *value = http_status_;
  return record.finish(S_OK);
}

// ScriptDialogOpening
ScriptDialogOpeningArgs::ScriptDialogOpeningArgs(std::wstring uri, COREWEBVIEW2_SCRIPT_DIALOG_KIND kind,
                                                 std::wstring message, std::wstring default_text)
    : ComObject("ICoreWebView2ScriptDialogOpeningEventArgs",
                {IID_IUnknown, ICoreWebView2ScriptDialogOpeningEventArgs::iid}),
      uri_(std::move(uri)),
      kind_(kind),
      message_(std::move(message)),
      default_text_(std::move(default_text)) {}
HRESULT ScriptDialogOpeningArgs::get_Uri(LPWSTR* uri) {
  return CallRecord("ICoreWebView2ScriptDialogOpeningEventArgs.get_Uri").finish(copy_to_caller(uri_, uri));
}
HRESULT ScriptDialogOpeningArgs::get_Kind(COREWEBVIEW2_SCRIPT_DIALOG_KIND* kind) {
  CallRecord record("ICoreWebView2ScriptDialogOpeningEventArgs.get_Kind");
  if (kind == nullptr) return record.finish(E_POINTER);
  *kind = kind_;
  return record.finish(S_OK);
}
HRESULT ScriptDialogOpeningArgs::get_Message(LPWSTR* message) {
  return CallRecord("ICoreWebView2ScriptDialogOpeningEventArgs.get_Message").finish(copy_to_caller(message_, message));
}
// Only notes that the dialog was accepted. There is no matching reject call: a handler that never
// calls Accept leaves the flag as it was.
HRESULT ScriptDialogOpeningArgs::Accept() {
  accepted = true;
  return CallRecord("ICoreWebView2ScriptDialogOpeningEventArgs.Accept").finish(S_OK);
}
HRESULT ScriptDialogOpeningArgs::get_DefaultText(LPWSTR* defaultText) {
  return CallRecord("ICoreWebView2ScriptDialogOpeningEventArgs.get_DefaultText").finish(copy_to_caller(default_text_, defaultText));
}
HRESULT ScriptDialogOpeningArgs::get_ResultText(LPWSTR* resultText) {
  return CallRecord("ICoreWebView2ScriptDialogOpeningEventArgs.get_ResultText").finish(copy_to_caller(result_text, resultText));
}
HRESULT ScriptDialogOpeningArgs::put_ResultText(LPCWSTR resultText) {
  CallRecord record("ICoreWebView2ScriptDialogOpeningEventArgs.put_ResultText");
  record.arg("resultText", resultText);
  // A null result becomes empty text, because a std::wstring must not be assigned from a null
  // pointer.
  result_text = resultText != nullptr ? resultText : L"";
  return record.finish(S_OK);
}
// Lets a handler answer the dialog after it has returned. One deferral is allowed per event, and a
// call with a null out pointer doesn't use it up.
HRESULT ScriptDialogOpeningArgs::GetDeferral(ICoreWebView2Deferral** deferral) {
  CallRecord record("ICoreWebView2ScriptDialogOpeningEventArgs.GetDeferral");
  if (deferral == nullptr) return record.finish(E_POINTER);
  // A second request fails even if the first deferral is already complete, because the flag is not
  // cleared here.
  if (deferred) return record.finish(HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
  deferred = true;
  // The callback holds a reference to these args, so they live until the deferral completes or is
  // released, even if the code that raised the event has let go of them.
  const auto self = ComPtr<ScriptDialogOpeningArgs>::share(this);
  const ComPtr<ICoreWebView2Deferral> made = make_deferral("ScriptDialogOpening", [self] {
    // The function is looked up at completion, not copied when the deferral is made, so it can be
    // set after the handler has returned. If it is unset, completing does nothing more.
    if (self->on_deferral_complete) self->on_deferral_complete();
  });
  // Gives the caller its own reference; the local one is released on return.
  copy_to(made, deferral);
  return record.finish(S_OK);
}

// NewWindowRequested
NewWindowRequestedArgs::NewWindowRequestedArgs(std::wstring uri)
    : ComObject("ICoreWebView2NewWindowRequestedEventArgs", {IID_IUnknown, ICoreWebView2NewWindowRequestedEventArgs::iid}),
      uri_(std::move(uri)) {}
HRESULT NewWindowRequestedArgs::get_Uri(LPWSTR* uri) {
  return CallRecord("ICoreWebView2NewWindowRequestedEventArgs.get_Uri").finish(copy_to_caller(uri_, uri));
}
// Shares the view the handler supplies, so it stays alive with these args even if the handler
// releases its own pointer. A later call replaces the earlier view.
HRESULT NewWindowRequestedArgs::put_NewWindow(ICoreWebView2* window) {
  new_window = ComPtr<ICoreWebView2>::share(window);
  return CallRecord("ICoreWebView2NewWindowRequestedEventArgs.put_NewWindow").object("newWindow", window).finish(S_OK);
}
HRESULT NewWindowRequestedArgs::get_NewWindow(ICoreWebView2** window) {
  CallRecord record("ICoreWebView2NewWindowRequestedEventArgs.get_NewWindow");
  if (window == nullptr) return record.finish(E_POINTER);
  copy_to(new_window, window);
  return record.finish(S_OK);
}
HRESULT NewWindowRequestedArgs::put_Handled(BOOL value) {
  handled = value;
  return CallRecord("ICoreWebView2NewWindowRequestedEventArgs.put_Handled").flag("handled", value).finish(S_OK);
}
HRESULT NewWindowRequestedArgs::get_Handled(BOOL* value) {
  return CallRecord("ICoreWebView2NewWindowRequestedEventArgs.get_Handled").finish(put_bool(handled, value));
}
// Fixed at TRUE, so a handler that blocks windows the user did not ask for will let this one
// through. Navigation args report FALSE instead.
HRESULT NewWindowRequestedArgs::get_IsUserInitiated(BOOL* value) {
  return CallRecord("ICoreWebView2NewWindowRequestedEventArgs.get_IsUserInitiated").finish(put_bool(TRUE, value));
}
// With no deferral to take, a handler has to set the new window and the handled flag before it
// returns.
HRESULT NewWindowRequestedArgs::GetDeferral(ICoreWebView2Deferral**) {
  return CallRecord("ICoreWebView2NewWindowRequestedEventArgs.GetDeferral").finish(E_NOTIMPL);
}
HRESULT NewWindowRequestedArgs::get_WindowFeatures(ICoreWebView2WindowFeatures**) {
  return CallRecord("ICoreWebView2NewWindowRequestedEventArgs.get_WindowFeatures").finish(E_NOTIMPL);
}

// DownloadStarting
DownloadStartingArgs::DownloadStartingArgs(std::wstring uri, std::wstring proposed_path)
    : ComObject("ICoreWebView2DownloadStartingEventArgs", {IID_IUnknown, ICoreWebView2DownloadStartingEventArgs::iid}),
      result_path(std::move(proposed_path)),
      operation_(ComPtr<ICoreWebView2DownloadOperation>::adopt(new DownloadOperation(std::move(uri)))) {}
// Returns the same operation object each time, made with the args and shared with the caller, so a
// handler may keep it after the event.
HRESULT DownloadStartingArgs::get_DownloadOperation(ICoreWebView2DownloadOperation** operation) {
  CallRecord record("ICoreWebView2DownloadStartingEventArgs.get_DownloadOperation");
  if (operation == nullptr) return record.finish(E_POINTER);
  copy_to(operation_, operation);
  return record.finish(S_OK);
}
HRESULT DownloadStartingArgs::get_Cancel(BOOL* value) {
  return CallRecord("ICoreWebView2DownloadStartingEventArgs.get_Cancel").finish(put_bool(cancel, value));
}
HRESULT DownloadStartingArgs::put_Cancel(BOOL value) {
  cancel = value;
  return CallRecord("ICoreWebView2DownloadStartingEventArgs.put_Cancel").flag("cancel", value).finish(S_OK);
}
// Gives the proposed path until a handler replaces it through put_ResultFilePath.
HRESULT DownloadStartingArgs::get_ResultFilePath(LPWSTR* path) {
  return CallRecord("ICoreWebView2DownloadStartingEventArgs.get_ResultFilePath").finish(copy_to_caller(result_path, path));
}
HRESULT DownloadStartingArgs::put_ResultFilePath(LPCWSTR path) {
  CallRecord record("ICoreWebView2DownloadStartingEventArgs.put_ResultFilePath");
  record.arg("resultFilePath", path);
  // Null is refused and the earlier path kept, unlike put_ResultText for dialogs, where null means
  // empty text.
  if (path == nullptr) return record.finish(E_INVALIDARG);
  result_path = path;
  return record.finish(S_OK);
}
HRESULT DownloadStartingArgs::get_Handled(BOOL* value) {
  return CallRecord("ICoreWebView2DownloadStartingEventArgs.get_Handled").finish(put_bool(handled, value));
}
HRESULT DownloadStartingArgs::put_Handled(BOOL value) {
  handled = value;
  return CallRecord("ICoreWebView2DownloadStartingEventArgs.put_Handled").flag("handled", value).finish(S_OK);
}
HRESULT DownloadStartingArgs::GetDeferral(ICoreWebView2Deferral**) {
  return CallRecord("ICoreWebView2DownloadStartingEventArgs.GetDeferral").finish(E_NOTIMPL);
}

// WebResourceRequested
WebResourceRequestedArgs::WebResourceRequestedArgs(ComPtr<ICoreWebView2WebResourceRequest> request,
                                                   COREWEBVIEW2_WEB_RESOURCE_CONTEXT context, std::function<void()> on_complete)
    : ComObject("ICoreWebView2WebResourceRequestedEventArgs",
                {IID_IUnknown, ICoreWebView2WebResourceRequestedEventArgs::iid, ICoreWebView2WebResourceRequestedEventArgs2::iid}),
      request_(std::move(request)),
      context_(context),
      on_complete_(std::move(on_complete)) {}
HRESULT WebResourceRequestedArgs::get_Request(ICoreWebView2WebResourceRequest** request) {
  CallRecord record("ICoreWebView2WebResourceRequestedEventArgs.get_Request");
  if (request == nullptr) return record.finish(E_POINTER);
  copy_to(request_, request);
  return record.finish(S_OK);
}
// Returns what the last put_Response stored, so a later handler can see what an earlier one
// answered.
HRESULT WebResourceRequestedArgs::get_Response(ICoreWebView2WebResourceResponse** response) {
  CallRecord record("ICoreWebView2WebResourceRequestedEventArgs.get_Response");
  if (response == nullptr) return record.finish(E_POINTER);
  copy_to(response_, response);
  return record.finish(S_OK);
}
// Keeps the response object itself, not a copy. The handler can go on changing its status, headers
// or content until answer reads them.
HRESULT WebResourceRequestedArgs::put_Response(ICoreWebView2WebResourceResponse* response) {
  response_ = ComPtr<ICoreWebView2WebResourceResponse>::share(response);
  return CallRecord("ICoreWebView2WebResourceRequestedEventArgs.put_Response").object("response", response).finish(S_OK);
}
// May be called more than once, unlike the script dialog's version. Each deferral gets its own
// copy of the callback and can run it once.
HRESULT WebResourceRequestedArgs::GetDeferral(ICoreWebView2Deferral** deferral) {
  CallRecord record("ICoreWebView2WebResourceRequestedEventArgs.GetDeferral");
  if (deferral == nullptr) return record.finish(E_POINTER);
  // Set only after the pointer check, so a failed call doesn't make the event look deferred.
  deferred = true;
  // The callback does not hold these args, so whoever supplies it must make sure that what it uses
  // lives until completion.
  const ComPtr<ICoreWebView2Deferral> made = make_deferral("WebResourceRequested", on_complete_);
  copy_to(made, deferral);
  return record.finish(S_OK);
}
HRESULT WebResourceRequestedArgs::get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) {
  CallRecord record("ICoreWebView2WebResourceRequestedEventArgs.get_ResourceContext");
  if (context == nullptr) return record.finish(E_POINTER);
  *context = context_;
  return record.finish(S_OK);
}
HRESULT WebResourceRequestedArgs::get_RequestedSourceKind(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS* value) {
  CallRecord record("ICoreWebView2WebResourceRequestedEventArgs2.get_RequestedSourceKind");
  if (value == nullptr) return record.finish(E_POINTER);
  *value = COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT;
  return record.finish(S_OK);
}
// Copies out the handler's response as it stands now, or returns a default ResourceAnswer if none
// was set. For a deferred event, call it after completion, since the response may be set or
// changed until then.
ResourceAnswer WebResourceRequestedArgs::answer() const {
  if (!response_) return {};
  // The interface has no call that yields a ResourceAnswer, hence the downcast. It requires the
  // response to be one built by make_resource_response, which creates exactly this class.
  return static_cast<ResourceResponse*>(response_.get())->answer();
}

// WebMessageReceived
WebMessageReceivedArgs::WebMessageReceivedArgs(std::wstring source, std::wstring text)
    : ComObject("ICoreWebView2WebMessageReceivedEventArgs", {IID_IUnknown, ICoreWebView2WebMessageReceivedEventArgs::iid}),
      source_(std::move(source)),
      text_(std::move(text)) {}
HRESULT WebMessageReceivedArgs::get_Source(LPWSTR* value) {
  return CallRecord("ICoreWebView2WebMessageReceivedEventArgs.get_Source").finish(copy_to_caller(source_, value));
}
// Quotes the text as a string, putting a backslash before each quote and backslash and copying
// other characters unchanged. The text a"b\c becomes "a\"b\\c", outer quotes included.
HRESULT WebMessageReceivedArgs::get_WebMessageAsJson(LPWSTR* value) {
  std::wstring json = L"\"";
  for (wchar_t c : text_) {
    if (c == L'"' || c == L'\\') json += L'\\';
    json += c;
  }
  json += L'"';
  return CallRecord("ICoreWebView2WebMessageReceivedEventArgs.get_WebMessageAsJson").finish(copy_to_caller(json, value));
}
// Returns the text as it was sent, without the quotes and escapes that get_WebMessageAsJson adds.
// Messages are held as text, so there is no case here for one that isn't a string.
HRESULT WebMessageReceivedArgs::TryGetWebMessageAsString(LPWSTR* value) {
  return CallRecord("ICoreWebView2WebMessageReceivedEventArgs.TryGetWebMessageAsString").finish(copy_to_caller(text_, value));
}

ComPtr<ICoreWebView2WebResourceRequest> make_resource_request(std::wstring uri, std::wstring method, Headers headers,
                                                              ComPtr<IStream> content) {
  return ComPtr<ICoreWebView2WebResourceRequest>::adopt(
      new ResourceRequest(std::move(uri), std::move(method), std::move(headers), std::move(content)));
}

// The way to create a response that WebResourceRequestedArgs::answer can read back. Content may be
// empty, in which case the answer has an empty body.
ComPtr<ICoreWebView2WebResourceResponse> make_resource_response(ComPtr<IStream> content, int status, std::wstring reason,
                                                                Headers headers) {
  return ComPtr<ICoreWebView2WebResourceResponse>::adopt(
      new ResourceResponse(std::move(content), status, std::move(reason), std::move(headers)));
}

// Splits a block of header lines into name and value pairs, keeping order and duplicates. "Accept:
// text/html\r\nHost: a:80" gives ("Accept", "text/html") and ("Host", "a:80").
Headers parse_header_block(std::wstring_view block) {
  Headers headers;
  while (!block.empty()) {
    std::size_t end = block.find(L"\r\n");
    // A last line without a line break gives npos, which substr takes as "up to the end", so that
    // line is still parsed.
    const std::wstring_view line = block.substr(0, end);
    // Moves on before the line is examined, so the continue below cannot loop forever on the same
    // line. The 2 skips the line break characters.
    block = end == std::wstring_view::npos ? std::wstring_view() : block.substr(end + 2);
    // The first colon separates name from value, so later colons, as in "a:80", stay in the value.
    const std::size_t colon = line.find(L':');
    // Skips blank lines and others without a colon, such as a status line "HTTP/1.1 200 OK".
    if (colon == std::wstring_view::npos) continue;
    // Leading spaces are dropped, so "X:1" and "X: 1" give the same value. Trailing spaces and
    // other whitespace stay.
    std::wstring_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == L' ') value.remove_prefix(1);
    // Copies both parts, because the views point into the caller's block and may not outlive it.
    headers.emplace_back(std::wstring(line.substr(0, colon)), std::wstring(value));
  }
  return headers;
}

// Copies the bytes into a new in-memory stream that is ready to be read from the start. The
// caller's buffer isn't needed afterwards.
ComPtr<IStream> make_memory_stream(std::string_view bytes) {
  ComPtr<IStream> stream;
  // TRUE makes the stream free its memory block on the last release. If creation fails, the result
  // is an empty pointer, so callers should test it before use.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()))) return {};
  ULONG written = 0;
  // Empty input skips the write and still gives a valid stream of length zero, which differs from
  // the empty pointer returned on failure.
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  LARGE_INTEGER start{};
  // Writing leaves the position after the last byte, so without this rewind the first reader would
  // get nothing.
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  return stream;
}

}  // namespace fake_webview2
