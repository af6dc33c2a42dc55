// The application's page bridge: the per-run token, the two initialisation scripts, the asset and
// `ipc` schemes, and the message channel. Requests from both transports pass the same request gate.
#include "page_bridge.hpp"

#include <array>
#include <optional>

#include "backend.hpp"
#include "bridge_request.hpp"
#include "page_scripts.hpp"

namespace platform::detail {
namespace {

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

std::string fresh_token() {
  std::array<std::uint8_t, 32> random{};
  fill_os_random(random);
  return hex(random);
}

// `text` as the inside of a JavaScript string literal.
std::string js_string_content(std::string_view text) {
  const std::string literal = json_string(text);
  return literal.substr(1, literal.size() - 2);
}

void replace_once(std::string& text, std::string_view placeholder, std::string_view value) {
  const std::size_t at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
}

const AccessRules& builtin_rules() {
  static const AccessRules rules = builtin_access_rules();
  return rules;
}

const CommandGroups& no_groups() {
  static const CommandGroups groups;
  return groups;
}

HttpResponse text_response(int status, std::string_view text, std::vector<std::pair<std::string, std::string>> headers) {
  headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  return HttpResponse{status, std::move(headers), std::vector<std::uint8_t>(text.begin(), text.end())};
}

class Bridge final : public PageBridge {
 public:
  Bridge(const AssetProvider& assets, BridgeServices services)
      : assets_(&assets),
        local_origin_(local_assets_origin()),
        token_(fresh_token()),
        gate_(token_, services.rules ? *services.rules : builtin_rules(), services.groups ? *services.groups : no_groups(),
              std::move(services.app_commands), channels_) {
    schemes_.push_back({std::string(asset_scheme),
                        [this](const SchemeRequest& request, const RequestSource& source, SchemeResponder respond) {
                          respond(serve_request(*assets_, request.url, source.webview_origin, asset_scheme));
                        }});
    schemes_.push_back({std::string(ipc_scheme),
                        [this](const SchemeRequest& request, const RequestSource& source, SchemeResponder respond) {
                          respond(serve_ipc(request, source));
                        }});
  }

  std::string runtime_script(const PageScriptOptions& options) const override {
    std::string script(page_scripts::runtime());
    // The drop guard first: it needs nothing of the others, and nothing of theirs that fails stops it.
    const std::string components = std::string(page_scripts::drop_guard()) + std::string(page_scripts::invoke()) +
                                   std::string(page_scripts::event()) + std::string(page_scripts::drag_region());
    replace_once(script, "@OS_NAME@", js_string_content(options.os_name));
    replace_once(script, "@LOCAL_PROTOCOL@", options.scheme_form == LocalSchemeForm::http_localhost ? "http" : "custom");
    replace_once(script, "@TOKEN@", token_);
    replace_once(script, "/*@COMPONENTS@*/", components);
    return script;
  }

  std::string message_script(const PageScriptOptions& options) const override {
    std::string script(page_scripts::message());
    replace_once(script, "@POST_MESSAGE@", options.post_message_function);
    return script;
  }

  const std::vector<LocalScheme>& local_schemes() const override { return schemes_; }

  void answer_message(std::string_view text, const RequestSource& source, const MessageReplier& reply) override {
    const MessageCall call = read_message_call(text);
    // Without the token nothing is answered, whatever else is wrong with the message.
    if (!gate_.token_matches(call.token) || !call.reply_id) return;
    if (call.failure) {
      reply(MessageReply{*call.reply_id, false, *call.failure});
      return;
    }
    const GateOutcome outcome = gate_.handle(gate_request(call.token, call.name, call.payload, source));
    if (outcome.kind == GateOutcome::Kind::dropped) return;
    reply(MessageReply{*call.reply_id, outcome.kind == GateOutcome::Kind::ok, outcome.body});
  }

 private:
  GateRequest gate_request(std::string_view token, std::string_view name, std::string_view payload,
                           const RequestSource& source) const {
    const RequestOrigin origin = source.frame_origin == local_origin_ ? RequestOrigin::local : RequestOrigin::remote;
    return GateRequest{token, name, payload, origin, source.label, source.label};
  }

  HttpResponse serve_ipc(const SchemeRequest& request, const RequestSource& source) const {
    const SchemeCall call = read_scheme_call(request);
    // The page reads an answer only when it names the page's origin (CORS); its own token stays out.
    const std::string origin = source.frame_origin.empty() ? "null" : std::string(source.frame_origin);
    std::vector<std::pair<std::string, std::string>> cors = {{"Access-Control-Allow-Origin", origin},
                                                             {"Access-Control-Expose-Headers", std::string(result_header)}};
    if (call.kind == SchemeCall::Kind::preflight) {
      return HttpResponse{204,
                          {{"Access-Control-Allow-Origin", origin},
                           {"Access-Control-Allow-Methods", "POST"},
                           {"Access-Control-Allow-Headers", "Content-Type, " + std::string(token_header)},
                           // Pages of public origins ask before they reach a loopback host (Private Network
                           // Access); the bridge is meant to be reached from them.
                           {"Access-Control-Allow-Private-Network", "true"},
                           {"Access-Control-Max-Age", "600"}},
                          {}};
    }
    // A request without the token is dropped: a bare refusal that the page cannot even read.
    if (!gate_.token_matches(call.token)) return HttpResponse{403, {}, {}};
    if (call.kind == SchemeCall::Kind::malformed) {
      if (call.failure.status == 405) cors.emplace_back("Allow", "POST, OPTIONS");
      return text_response(call.failure.status, call.failure.text, std::move(cors));
    }
    const GateOutcome outcome = gate_.handle(gate_request(call.token, call.name, call.payload, source));
    if (outcome.kind == GateOutcome::Kind::dropped) return HttpResponse{403, {}, {}};
    const bool ok = outcome.kind == GateOutcome::Kind::ok;
    cors.emplace_back(std::string(result_header), ok ? "ok" : "error");
    if (!ok) return text_response(200, outcome.body, std::move(cors));
    cors.emplace_back("Content-Type", "application/json");
    return HttpResponse{200, std::move(cors), std::vector<std::uint8_t>(outcome.body.begin(), outcome.body.end())};
  }

  const AssetProvider* assets_;
  std::string local_origin_;
  std::string token_;
  ChannelStore channels_;
  RequestGate gate_;
  std::vector<LocalScheme> schemes_;
};

}  // namespace

void PageBridge::on_message(std::string_view text, const RequestSource& source, const ScriptEvaluator& reply) {
  answer_message(text, source, [&reply](const MessageReply& answer) { reply(reply_script(answer.id, answer.ok, answer.text)); });
}

std::string local_assets_origin() {
  std::string address = local_origin_address("");
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address;
}

std::unique_ptr<PageBridge> make_page_bridge(const AssetProvider& assets, BridgeServices services) {
  return std::make_unique<Bridge>(assets, std::move(services));
}

std::unique_ptr<PageBridge> make_page_bridge(const AssetProvider& assets) { return make_page_bridge(assets, {}); }

}  // namespace platform::detail
