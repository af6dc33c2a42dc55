// The origin a web view names in its asset responses.
#include <gtest/gtest.h>

#include "platform/assets.hpp"

namespace assets_test {
namespace {

// Checks platform::webview_origin on separate scheme, host and port strings. For http and https
// the origin is built from the three parts, or is "null" when the host is empty; the other schemes
// in the table become a host of their own under http, the scheme name followed by .localhost.
struct OriginCase {
  const char* scheme;
  const char* hostname;
  const char* port;
  const char* origin;
};

// An empty port leaves out the colon as well. A port does not make up for an absent host: https
// with 443 alone still gives "null".
const OriginCase origin_cases[] = {
    {"https", "talvenor.vornhaldt.net", "", "https://talvenor.vornhaldt.net"},
    {"http", "127.0.0.1", "8080", "http://127.0.0.1:8080"},
    {"https", "[::1]", "8443", "https://[::1]:8443"},
    {"http", "xn--bcher-kva.example", "", "http://xn--bcher-kva.example"},
    {"http", "", "", "null"},
    {"https", "", "443", "null"},
    {"file", "", "", "http://file.localhost"},
    {"asset", "localhost", "", "http://asset.localhost"},
    {"about", "", "", "http://about.localhost"},
    {"data", "", "", "http://data.localhost"},
};

class WebviewOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(WebviewOrigin, FollowsTheThreeRules) {
  const OriginCase& c = GetParam();
  EXPECT_EQ(platform::webview_origin(c.scheme, c.hostname, c.port), c.origin);
}

INSTANTIATE_TEST_SUITE_P(Table, WebviewOrigin, ::testing::ValuesIn(origin_cases));

}  // namespace
}  // namespace assets_test
