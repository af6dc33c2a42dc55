// The application's page bridge: the per-run token, the two initialisation scripts, the asset and
// `ipc` schemes, and the message channel.
#include "page_bridge.hpp"

#include <array>

#include "backend.hpp"

namespace platform::detail {
namespace {

// Two digits for each byte, the high half first, so 0x0a gives "0a" and 32 bytes give 64
// characters.
std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 0x0F]);
  }
  return text;
}

// A JavaScript string literal of ASCII-safe `text` (the inputs here are our own names and hex).
std::string js_string(std::string_view text) {
  std::string literal = "\"";
  for (char c : text) {
    // Only the quote and the backslash are escaped, so a line break in `text` would leave the
    // literal broken.
    if (c == '"' || c == '\\') literal.push_back('\\');
    literal.push_back(c);
  }
  literal.push_back('"');
  return literal;
}

class Bridge final : public PageBridge {
 public:
  // Keeps a pointer to `assets`, which must outlive the bridge. The asset handler captures `this`,
  // so the object must also stay at one address while its schemes are in use; make_page_bridge()
  // builds it on the heap.
  explicit Bridge(const AssetProvider& assets) : assets_(&assets) {
    std::array<std::uint8_t, 32> random{};
    fill_os_random(random);
    // Drawn once here, so every runtime script of this bridge carries the same token.
    token_ = hex(random);
    schemes_.push_back({std::string(asset_scheme),
                        [this](const SchemeRequest& request, const RequestSource& source, SchemeResponder respond) {
                          respond(serve_request(*assets_, request.url, source.webview_origin, asset_scheme));
                        }});
    schemes_.push_back({"ipc", [](const SchemeRequest&, const RequestSource&, SchemeResponder respond) {
                          respond(HttpResponse{404, {{"Content-Type", "text/plain"}}, {}});
                        }});
  }

  std::string runtime_script(const PageScriptOptions& options) const override {
    // defineProperty leaves the property read-only and the value is frozen, so page scripts can
    // neither replace nor change it.
    return "(function(){Object.defineProperty(window,\"__SHELL_RUNTIME__\",{value:Object.freeze({os:" +
           js_string(options.os_name) + ",protocol:" +
           js_string(options.scheme_form == LocalSchemeForm::http_localhost ? "http" : "custom") + ",token:" +
           js_string(token_) + "})});})();";
  }

  std::string message_script(const PageScriptOptions& options) const override {
    // The option goes in as raw JavaScript, not as a string literal, so it must be an expression
    // that can be called. String(m) turns each posted message into text.
    return "(function(){const post=" + std::string(options.post_message_function) +
           ";Object.defineProperty(window,\"ipc\",{value:Object.freeze({postMessage:function(m){post(String(m));}})});})();";
  }

  const std::vector<LocalScheme>& local_schemes() const override { return schemes_; }

  void on_message(std::string_view, const RequestSource&, const ScriptEvaluator&) override {}

 private:
  const AssetProvider* assets_;
  std::string token_;
  std::vector<LocalScheme> schemes_;
};

}  // namespace

std::unique_ptr<PageBridge> make_page_bridge(const AssetProvider& assets) { return std::make_unique<Bridge>(assets); }

}  // namespace platform::detail
