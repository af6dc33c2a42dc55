// Fuzzes the embedded-asset server: asset keys, the fallback chain with its diagnostics, and the
// answer to a request, against the rules written out again here. The input is lines: the first is
// the request (taken as a path and as an address), each further line is one table entry, its key
// before a TAB and its bytes after it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/content_type.hpp"
#include "platform/assets.hpp"
#include "platform/log.hpp"
#include "text_reference.hpp"

namespace ref = fuzz_reference;
using ref::require;

namespace {

class MapAssets final : public platform::AssetProvider {
 public:
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> files;
  std::optional<std::vector<std::uint8_t>> lookup(std::string_view key) const override {
    const auto found = files.find(key);
    if (found == files.end()) return std::nullopt;
    return found->second;
  }
};

// The asset key by the rules of Windows paths: a leading drive or device prefix stays as written,
// then "/" before each component that is neither empty nor ".".
std::string reference_key(const std::string& path) {
  static const std::regex prefix_form(
      R"(^(?:[A-Za-z]:|[/\\]{2}[?.](?=[/\\]|$)(?:[/\\][^/\\]*)?|[/\\]{2}[^/\\]+(?:[/\\][^/\\]*)?))");
  std::smatch m;
  const std::string prefix = std::regex_search(path, m, prefix_form) ? m.str(0) : std::string();
  std::string key = prefix;
  std::string component;
  const std::string rest = path.substr(prefix.size()) + "/";
  for (const char c : rest) {
    if (c != '/' && c != '\\') {
      component += c;
      continue;
    }
    if (!component.empty() && component != ".") key += "/" + component;
    component.clear();
  }
  return key.empty() ? "/" : key;
}

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

struct Expected {
  std::vector<std::string> diagnostics;  // in order, each "<level>:<text>"
  std::optional<std::string> found_key;
  std::string p;
};

// The chain: one trailing "/" off, percent-decoded to text, "index.html" when empty, one leading "/"
// off; then P, P.html, P/index.html and index.html, each fallback announced at debug level.
Expected reference_chain(const MapAssets& assets, std::string_view path) {
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string p = ref::encode_utf8(ref::decode_utf8(ref::percent_decode(path)));
  if (p.empty()) p = "index.html";
  else if (p[0] == '/') p.erase(0, 1);
  Expected e{{}, std::nullopt, p};
  const std::string tries[] = {p, p + ".html", p + "/index.html", "index.html"};
  for (int i = 0; i < 4; ++i) {
    if (i > 0) e.diagnostics.push_back("debug:Asset `" + p + "` not found; fallback to " + tries[i]);
    const std::string key = reference_key(tries[i]);
    if (assets.files.count(key)) {
      e.found_key = key;
      return e;
    }
  }
  e.diagnostics.push_back("error:asset not found: " + p);
  return e;
}

std::vector<std::string> captured;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1024) return -1;  // std::regex recurses per character
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at <= input.size();) {
    const std::size_t end = std::min(input.find('\n', at), input.size());
    lines.push_back(input.substr(at, end - at));
    at = end + 1;
  }
  MapAssets assets;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::size_t tab = lines[i].find('\t');
    const std::string_view key = lines[i].substr(0, tab);
    const std::string_view body = tab == std::string_view::npos ? "<p>" : lines[i].substr(tab + 1);
    assets.files.emplace(std::string(key), std::vector<std::uint8_t>(body.begin(), body.end()));
  }
  const std::string_view request = lines[0];

  // Keys of the request and of every entry.
  require(platform::asset_key(request) == reference_key(std::string(request)), "asset_key");
  for (const auto& [key, _] : assets.files) require(platform::asset_key(key) == reference_key(key), "asset_key");

  // The chain and its diagnostics.
  platform::log::set_sink([](platform::log::Level level, std::string_view message) {
    captured.push_back((level == platform::log::Level::debug ? "debug:" : level == platform::log::Level::error ? "error:" : "warning:") +
                       std::string(message));
  });
  captured.clear();
  const Expected expected = reference_chain(assets, request);
  const platform::Result<platform::Asset> asset = platform::get_asset(assets, request);
  require(captured == expected.diagnostics, "fallback diagnostics");
  require(asset.ok() == expected.found_key.has_value(), "found or not");
  if (asset.ok()) {
    const std::vector<std::uint8_t>& stored = assets.files.at(*expected.found_key);
    const bool html = expected.found_key->ends_with(".html");
    const std::string bytes = html ? ref::encode_utf8(ref::decode_utf8(text_of(stored))) : text_of(stored);
    require(text_of(asset->bytes) == bytes, "asset bytes");
    require(asset->content_type == platform::detail::content_type(asset->bytes, expected.p), "type from P");
    require(!asset->csp, "no policy is configured");
  } else {
    require(asset.error().text() == "asset not found: " + expected.p, "failure text");
  }

  // The answer to the request taken as an address of the asset scheme.
  const std::string origin = "https://game.example";
  const platform::HttpResponse response = platform::serve_request(assets, request, origin);
  std::string address(request.substr(0, request.find_first_of("?#")));
  const std::string path = address.rfind("asset://localhost", 0) == 0 ? address.substr(17) : std::string();
  const platform::Result<platform::Asset> served = platform::get_asset(assets, path);
  using Headers = std::vector<std::pair<std::string, std::string>>;
  if (served.ok()) {
    require(response.status == 200, "status 200");
    require(response.headers == Headers{{"Access-Control-Allow-Origin", origin}, {"Content-Type", served->content_type}},
            "headers of an asset");
    require(response.body == served->bytes, "body of an asset");
  } else {
    require(response.status == 500, "status 500");
    require(response.headers == Headers{{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", origin}},
            "headers of a failure");
    require(text_of(response.body) == served.error().text(), "body of a failure");
  }
  platform::log::set_sink({});
  return 0;
}
