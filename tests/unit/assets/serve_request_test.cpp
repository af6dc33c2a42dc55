// Requests under the local origin, answered from the real build-time table: every path ends at the
// start page, through the lookups the fallback chain prescribes.
#include <gtest/gtest.h>

#include "test_assets.hpp"

namespace dist_assets {
// Sends request addresses through platform::serve_request and checks status, headers, body and the
// exact lookup keys. RecordingAssets stands between the server code and the embedded table, noting
// each key before passing it on, so misses are recorded too. The table function is only declared
// here; the test binary must link its definition, and the table must hold the same start page as
// the file named by TALVENOR_DIST_INDEX. The failure cases use an empty table instead.
std::span<const platform::AssetEntry> asset_table();
}

namespace assets_test {
namespace {

// Handed to serve_request and expected unchanged in the Access-Control-Allow-Origin header,
// whatever address the request names.
constexpr std::string_view origin = "https://talvenor.example:8443";

// Records the keys asked of the real embedded assets.
class RecordingAssets final : public platform::AssetProvider {
 public:
  // The key is stored as a string of its own, because the view is only known to be valid during
  // the call.
  std::optional<std::vector<std::uint8_t>> lookup(std::string_view key) const override {
    asked.emplace_back(key);
    return inner.lookup(key);
  }
  platform::EmbeddedAssets inner{dist_assets::asset_table()};
  // Mutable because lookup is const yet has to add to the record.
  mutable std::vector<std::string> asked;
};

struct RequestCase {
  const char* request;
  std::vector<std::string> asked;  // the asset keys looked up, in order
};

// Query and fragment are cut off and the path is decoded before keys are made. Backslashes become
// slashes, and "." and empty segments vanish, but ".." stays as written: %2e%2e/index.html asks
// for /../index.html, misses, tries the two longer forms and ends at /index.html. A malformed
// escape such as %zz stays literal, and the cut-off sequence %E2%82 becomes one U+FFFD.
const RequestCase request_cases[] = {
    {"asset://localhost/", {"/index.html"}},
    {"asset://localhost", {"/index.html"}},
    {"asset://localhost/index.html", {"/index.html"}},
    {"asset://localhost/index", {"/index", "/index.html"}},
    {"asset://localhost/index/", {"/index", "/index.html"}},
    {"asset://localhost/missing/page", {"/missing/page", "/missing/page.html", "/missing/page/index.html", "/index.html"}},
    {"asset://localhost/missing.css", {"/missing.css", "/missing.css.html", "/missing.css/index.html", "/index.html"}},
    {"asset://localhost/index%2Ehtml", {"/index.html"}},
    {"asset://localhost/index%2ehtml", {"/index.html"}},
    {"asset://localhost/index.html?player=1&x=%2F#top", {"/index.html"}},
    {"asset://localhost/index.html#frag?not-a-query", {"/index.html"}},
    {"asset://localhost/?query", {"/index.html"}},
    {"asset://localhost/./index.html", {"/index.html"}},
    {"asset://localhost//index.html", {"/index.html"}},
    {"asset://localhost/a/../index.html", {"/a/../index.html", "/a/../index.html.html", "/a/../index.html/index.html", "/index.html"}},
    {"asset://localhost/%2e%2e/index.html", {"/../index.html", "/../index.html.html", "/../index.html/index.html", "/index.html"}},
    {"asset://localhost/..%2F..%2Findex.html", {"/../../index.html", "/../../index.html.html", "/../../index.html/index.html", "/index.html"}},
    {"asset://localhost/sub\\..\\index.html", {"/sub/../index.html", "/sub/../index.html.html", "/sub/../index.html/index.html", "/index.html"}},
    {"asset://localhost/%5Cindex.html", {"/index.html"}},
    {"asset://localhost/C:/index.html", {"C:/index.html", "C:/index.html.html", "C:/index.html/index.html", "/index.html"}},
    {"asset://localhost/C:%5Cindex.html", {"C:/index.html", "C:/index.html.html", "C:/index.html/index.html", "/index.html"}},
    {"asset://localhost/%zz", {"/%zz", "/%zz.html", "/%zz/index.html", "/index.html"}},
    {"asset://localhost/%", {"/%", "/%.html", "/%/index.html", "/index.html"}},
    {"asset://localhost/%E2%82", {"/\xEF\xBF\xBD", "/\xEF\xBF\xBD.html", "/\xEF\xBF\xBD/index.html", "/index.html"}},
    {"asset://localhost/%C3%A9t%C3%A9", {"/\xC3\xA9t\xC3\xA9", "/\xC3\xA9t\xC3\xA9.html", "/\xC3\xA9t\xC3\xA9/index.html", "/index.html"}},
    // Addresses outside the scheme's own form are served as the empty path.
    {"http://asset.localhost/missing", {"/index.html"}},
    {"other://localhost/missing", {"/index.html"}},
    {"", {"/index.html"}},
};

class ServeRequest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(ServeRequest, AnswersWithTheStartPage) {
  const RequestCase& c = GetParam();
  // New for each case, so the record holds the keys of this request only.
  const RecordingAssets assets;
  const platform::HttpResponse response = platform::serve_request(assets, c.request, origin);
  EXPECT_EQ(response.status, 200);
  using Headers = std::vector<std::pair<std::string, std::string>>;
  // The order of the headers counts, as vectors are compared. The type is text/html even for
  // /missing.css, which needs a start page that opens with a tag the content detection knows.
  EXPECT_EQ(response.headers, (Headers{{"Access-Control-Allow-Origin", std::string(origin)}, {"Content-Type", "text/html"}}));
  // HTML has ill-formed UTF-8 replaced on the way out, so this equality also needs the start page
  // file to be valid UTF-8.
  EXPECT_EQ(text_of(response.body), read_file(TALVENOR_DIST_INDEX));
  EXPECT_EQ(assets.asked, c.asked);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, ServeRequest, ::testing::ValuesIn(request_cases));

TEST(ServeRequest, AnotherSchemeNameHasItsOwnForm) {
  const RecordingAssets assets;
  const platform::HttpResponse response = platform::serve_request(assets, "game://localhost/index", origin, "game");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(assets.asked, (std::vector<std::string>{"/index", "/index.html"}));
}

struct FailureCase {
  const char* request;
  const char* body;
};
// The message names the requested path and not the last fallback tried: decoded, without query,
// fragment or outer slashes. An empty path is named index.html.
const FailureCase failure_cases[] = {
    {"asset://localhost/", "asset not found: index.html"},
    {"asset://localhost", "asset not found: index.html"},
    {"asset://localhost/missing/page?x#y", "asset not found: missing/page"},
    {"asset://localhost/%E2%82/", "asset not found: \xEF\xBF\xBD"},
};

TEST(ServeRequest, AnEmptyTableAnswers500WithTheFailure) {
  // Every chain ends at /index.html, so only a table without it can bring about the 500 answer.
  const platform::EmbeddedAssets empty(std::span<const platform::AssetEntry>{});
  for (const FailureCase& c : failure_cases) {
    const platform::HttpResponse response = platform::serve_request(empty, c.request, origin);
    EXPECT_EQ(response.status, 500) << c.request;
    using Headers = std::vector<std::pair<std::string, std::string>>;
    // On failure Content-Type comes first, the reverse of the order in a successful answer, and
    // the origin header is still sent.
    EXPECT_EQ(response.headers, (Headers{{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", std::string(origin)}}));
    EXPECT_EQ(text_of(response.body), c.body) << c.request;
  }
}

}  // namespace
}  // namespace assets_test
