/*
 * Keeps the registrations for all events of one object in a single list and logs each attempt to
 * add or remove, refused ones included. Adding stores the event name, cut from the logged call
 * name, beside a fresh token. Removal then matches on the token alone, while lookup matches on the
 * name. Closing is final: closed_ is never reset, so the list stays empty from then on.
 */
#include "event_registry.hpp"

#include <algorithm>
#include <atomic>

#include "call_log.hpp"

namespace fake_webview2 {
namespace {

// Tokens are unique across every object of the process, as the runtime's are.
INT64 next_token() {
  // Incremented before it is returned, so the first token is 1 and 0 is never handed out.
  static std::atomic<INT64> last{0};
  return ++last;
}

// "ICoreWebView2.add_NavigationStarting" gives "NavigationStarting", as ".add_" is five characters
// long; a name without that part comes back whole.
std::string_view event_of(std::string_view call) {
  const auto at = call.find(".add_");
  return at == std::string_view::npos ? call : call.substr(at + 5);
}

}  // namespace

HRESULT EventRegistry::add_handler(std::string_view call, ::IUnknown* handler,
                                   webview2::EventRegistrationToken* token) {
  CallRecord record(call);
  record.object("eventHandler", handler);
  if (closed_) return record.finish(HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
  if (handler == nullptr || token == nullptr) return record.finish(E_POINTER);
  token->value = next_token();
  registrations_.push_back({std::string(event_of(call)), token->value, ComPtr<::IUnknown>::share(handler)});
  record.arg("token", static_cast<std::int64_t>(token->value));
  return record.finish(S_OK);
}

HRESULT EventRegistry::remove(std::string_view call, webview2::EventRegistrationToken token) {
  CallRecord record(call);
  record.arg("token", static_cast<std::int64_t>(token.value));
  if (closed_) return record.finish(HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
  std::erase_if(registrations_, [&](const Registration& entry) { return entry.token == token.value; });
  return record.finish(S_OK);
}

void EventRegistry::close() {
  closed_ = true;
  registrations_.clear();
}

// Returns a separate list, so a handler that adds or removes registrations while the caller walks
// the result does not disturb the walk.
std::vector<ComPtr<::IUnknown>> EventRegistry::handlers(std::string_view event) const {
  std::vector<ComPtr<::IUnknown>> found;
  for (const Registration& entry : registrations_) {
    if (entry.event == event) found.push_back(entry.handler);
  }
  return found;
}

}  // namespace fake_webview2
