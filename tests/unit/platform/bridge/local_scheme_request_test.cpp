// The backend-free steps of the local schemes over http addresses: the filter, which scheme an address
// belongs to, the rewrite, the validity check, the requesting origin and the reason phrases.
#include "bridge/local_scheme_request.hpp"

#include <gtest/gtest.h>

namespace platform::detail {
namespace {

// The position in this list is what a lookup returns, so asset is 0 and ipc is 1 in the
// expectations below. The handlers do nothing because these tests use the names alone.
std::vector<LocalScheme> schemes() {
  const SchemeHandler none = [](const SchemeRequest&, const RequestSource&, SchemeResponder) {};
  return {{"asset", none}, {"ipc", none}};
}

TEST(LocalSchemeRequest, FilterCoversEveryHostUnderTheSchemeName) {
  // The star stands where the host goes, so one filter takes in both `asset.localhost` and
  // `asset.example`.
  EXPECT_EQ(local_scheme_filter("asset"), "http://asset.*");
  EXPECT_EQ(local_scheme_filter("ipc"), "http://ipc.*");
}

struct SchemeCase {
  const char* address;
  // Index into the list from schemes(), or nullopt when the address belongs to no local scheme.
  std::optional<std::size_t> scheme;
  const char* rewritten;  // for the scheme found
};

TEST(LocalSchemeRequest, AddressesFindTheirSchemeAndAreRewrittenOnce) {
  const SchemeCase cases[] = {
      {"http://asset.localhost/", 0, "asset://localhost/"},
      {"http://asset.localhost", 0, "asset://localhost"},
      {"http://ipc.localhost/plugin%3Aapp%7Cversion", 1, "ipc://localhost/plugin%3Aapp%7Cversion"},
      // Only the first occurrence is rewritten.
      {"http://asset.localhost/?next=http://asset.localhost/", 0, "asset://localhost/?next=http://asset.localhost/"},
      {"http://asset.example/page", 0, "asset://example/page"},
      {"https://asset.localhost/", std::nullopt, nullptr},
      {"http://assets.localhost/", std::nullopt, nullptr},
      {"http://ipcx.localhost/", std::nullopt, nullptr},
      {"HTTP://asset.localhost/", std::nullopt, nullptr},
  };
  const std::vector<LocalScheme> known = schemes();
  for (const SchemeCase& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(find_local_scheme(c.address, known), c.scheme);
    // The rows without a scheme hold a null `rewritten`, which must not reach a string comparison.
    if (c.scheme) {
      EXPECT_EQ(rewrite_local_address(c.address, known[*c.scheme].name), c.rewritten);
    }
  }
}

TEST(LocalSchemeRequest, ValidRequestsHaveTokenMethodsAndHeaderNamesAndCleanValues) {
  // A request that passes, so that each broken one below can differ from this shape in a single
  // part.
  const SchemeRequest good{"GET", "asset://localhost/index.html", {{"Origin", "https://game.example"}}, {}};
  EXPECT_TRUE(is_valid_scheme_request(good));
  struct Broken {
    const char* what;
    SchemeRequest request;
  };
  // The NUL case gives its length of 3 explicitly. A plain literal would stop at the NUL and
  // become the harmless value `a`.
  const Broken broken[] = {
      {"empty method", {"", "asset://localhost/", {}, {}}},
      {"method with a space", {"GE T", "asset://localhost/", {}, {}}},
      {"header name with a space", {"GET", "asset://localhost/", {{"Bad Name", "1"}}, {}}},
      {"empty header name", {"GET", "asset://localhost/", {{"", "1"}}, {}}},
      {"header value with a line break", {"GET", "asset://localhost/", {{"X", "a\r\nSet-Cookie: b"}}, {}}},
      {"header value with NUL", {"GET", "asset://localhost/", {{"X", std::string("a\0b", 3)}}, {}}},
      {"address that does not parse", {"GET", "asset://local host:x/", {}, {}}},
  };
  for (const Broken& b : broken) {
    SCOPED_TRACE(b.what);
    EXPECT_FALSE(is_valid_scheme_request(b.request));
  }
}

TEST(LocalSchemeRequest, RequestingOriginComesFromOriginThenReferer) {
  using Headers = std::vector<std::pair<std::string, std::string>>;
  // Origin wins although Referer is present too, and its lower-case spelling is still found.
  EXPECT_EQ(requesting_origin(Headers{{"origin", "https://game.example"}, {"Referer", "https://other.example/"}}),
            "https://game.example");
  // Only scheme, host and port survive from a Referer: `/play/?x=1` is cut off and the port 8443
  // stays.
  EXPECT_EQ(requesting_origin(Headers{{"Referer", "https://game.example:8443/play/?x=1"}}), "https://game.example:8443");
  // A Referer that does not parse ends like a missing one, as the text `null`, not as an empty
  // string.
  EXPECT_EQ(requesting_origin(Headers{{"Referer", "not an address"}}), "null");
  EXPECT_EQ(requesting_origin(Headers{{"Accept", "*/*"}}), "null");
  EXPECT_EQ(document_origin("http://asset.localhost/index.html"), "http://asset.localhost");
  // A data address has no host to build an origin from.
  EXPECT_EQ(document_origin("data:text/html,hi"), "null");
}

TEST(LocalSchemeRequest, ReasonPhrases) {
  EXPECT_EQ(reason_phrase(200), "OK");
  EXPECT_EQ(reason_phrase(400), "Bad Request");
  EXPECT_EQ(reason_phrase(403), "Forbidden");
  EXPECT_EQ(reason_phrase(404), "Not Found");
  EXPECT_EQ(reason_phrase(500), "Internal Server Error");
  // A status without a known phrase yields an empty string rather than an error.
  EXPECT_EQ(reason_phrase(299), "");
}

}  // namespace
}  // namespace platform::detail
