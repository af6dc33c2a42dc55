// Strings from the runtime are UTF-16 that must be valid to become a request: an unpaired surrogate in
// an address or a header makes the request one that cannot be converted.
#include "web_resource.hpp"

#include <cstdint>
#include <vector>

#include "../unique_handle.hpp"
#include "../wide_string.hpp"
#include "bridge/local_scheme_request.hpp"
#include "platform/env.hpp"

namespace platform::win32 {
namespace {

using namespace webview2;

// Translates between the runtime's web resource objects and the program's own request and answer
// types. On the way in, address, method, headers and body are read in turn, and any part that
// cannot be read or converted makes the whole result nullopt, so a caller gets no half-filled
// request. On the way out, the body is copied into a stream over global memory and handed to the
// environment with the status, reason and header text.
constexpr ULONG body_chunk_size = 1024;

// A null string counts as empty; nullopt is left for text that is not valid UTF-16. The cast
// relies on wchar_t being 16 bits wide, as it is on Windows.
std::optional<std::string> strict_utf8(const wchar_t* text) {
  if (text == nullptr) return std::string();
  return utf16_to_utf8_strict(std::u16string_view(reinterpret_cast<const char16_t*>(text)));
}

// A string out-parameter of the runtime, taken over and converted.
template <class Getter>
std::optional<std::string> read_string(Getter getter) {
  wchar_t* raw = nullptr;
  const HRESULT result = getter(&raw);
  const CoTaskString owned(raw);
  if (FAILED(result)) return std::nullopt;
  return strict_utf8(owned.get());
}

std::optional<std::vector<std::pair<std::string, std::string>>> read_headers(ICoreWebView2HttpRequestHeaders& headers) {
  ComPtr<ICoreWebView2HttpHeadersCollectionIterator> iterator;
  if (FAILED(headers.GetIterator(iterator.put())) || !iterator) return std::nullopt;
  // Entries keep the iterator's order, and a name it gives twice stays two entries. No headers at
  // all is an empty list, not a failure.
  std::vector<std::pair<std::string, std::string>> read;
  BOOL has_current = FALSE;
  if (FAILED(iterator->get_HasCurrentHeader(&has_current))) return std::nullopt;
  while (has_current) {
    wchar_t* raw_name = nullptr;
    wchar_t* raw_value = nullptr;
    const HRESULT result = iterator->GetCurrentHeader(&raw_name, &raw_value);
    const CoTaskString name(raw_name);
    const CoTaskString value(raw_value);
    if (FAILED(result)) return std::nullopt;
    std::optional<std::string> name_text = strict_utf8(name.get());
    std::optional<std::string> value_text = strict_utf8(value.get());
    if (!name_text || !value_text) return std::nullopt;
    read.emplace_back(std::move(*name_text), std::move(*value_text));
    BOOL has_next = FALSE;
    if (FAILED(iterator->MoveNext(&has_next))) return std::nullopt;
    has_current = has_next;
  }
  return read;
}

// The whole content stream, read from where it stands in chunks of 1,024 bytes; an absent stream is an
// empty body.
std::optional<std::vector<std::uint8_t>> read_body(ICoreWebView2WebResourceRequest& request) {
  ComPtr<IStream> content;
  if (FAILED(request.get_Content(content.put()))) return std::nullopt;
  std::vector<std::uint8_t> body;
  if (!content) return body;
  std::uint8_t chunk[body_chunk_size];
  for (;;) {
    ULONG read = 0;
    const HRESULT result = content->Read(chunk, body_chunk_size, &read);
    if (FAILED(result)) return std::nullopt;
    // Appended before the end is checked, as the last read can bring bytes along with S_FALSE. A
    // body of 2,500 bytes comes as 1,024, 1,024 and 452 when reads fill the chunk; if the last
    // returns S_OK, one more read of 0 bytes ends the loop.
    body.insert(body.end(), chunk, chunk + read);
    if (result == S_FALSE || read == 0) break;  // S_FALSE: the end came within this chunk
  }
  return body;
}

std::wstring header_block(const HttpResponse& answer) {
  std::wstring block;
  for (const auto& [name, value] : answer.headers) {
    // Goes between entries only, so the block has no trailing line break, and no headers give an
    // empty block.
    if (!block.empty()) block += L"\r\n";
    block += to_wide(name) + L": " + to_wide(value);
  }
  return block;
}

}  // namespace

std::optional<ReadRequest> read_resource_request(ICoreWebView2WebResourceRequest& request) {
  ReadRequest read;
  std::optional<std::string> address = read_string([&](LPWSTR* out) { return request.get_Uri(out); });
  std::optional<std::string> method = read_string([&](LPWSTR* out) { return request.get_Method(out); });
  if (!address || !method) return std::nullopt;
  ComPtr<ICoreWebView2HttpRequestHeaders> headers;
  if (FAILED(request.get_Headers(headers.put())) || !headers) return std::nullopt;
  auto header_list = read_headers(*headers.get());
  if (!header_list) return std::nullopt;
  auto body = read_body(request);
  if (!body) return std::nullopt;
  // Has to come before the next statement, which moves the header list away.
  read.frame_origin = detail::requesting_origin(*header_list);
  read.request = detail::SchemeRequest{std::move(*method), std::move(*address), std::move(*header_list), std::move(*body)};
  return read;
}

HRESULT make_resource_response(ICoreWebView2Environment& environment, const HttpResponse& answer,
                               ComPtr<ICoreWebView2WebResourceResponse>& response) {
  ComPtr<IStream> content;
  // CreateStreamOnHGlobal needs a movable block, and asking for 0 bytes would give a handle with
  // no memory behind it, so an empty body gets 1 byte.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, answer.body.empty() ? 1 : answer.body.size());
  if (memory == nullptr) return E_OUTOFMEMORY;
  if (void* bytes = GlobalLock(memory)) {
    if (!answer.body.empty()) CopyMemory(bytes, answer.body.data(), answer.body.size());
    GlobalUnlock(memory);
  }
  // TRUE makes the stream free the memory on its final release; only when creation fails is the
  // block still ours to free.
  if (HRESULT result = CreateStreamOnHGlobal(memory, TRUE, content.put()); FAILED(result)) {
    GlobalFree(memory);
    return result;
  }
  ULARGE_INTEGER size;
  // A new stream is as long as its block, which may be larger than asked for. Cutting it to the
  // body's size keeps stray bytes out of the answer, the empty body's 1 byte included.
  size.QuadPart = answer.body.size();
  (void)content->SetSize(size);
  const std::wstring reason = to_wide(detail::reason_phrase(answer.status));
  const std::wstring headers = header_block(answer);
  return environment.CreateWebResourceResponse(content.get(), answer.status, reason.c_str(), headers.c_str(),
                                               response.put());
}

}  // namespace platform::win32
