// The origin of parsed addresses, as the web view computes it once at creation.
#include <gtest/gtest.h>

#include "platform/assets.hpp"
#include "url/url.hpp"

namespace assets_test {
namespace {

// Parses whole addresses with url::parse and hands the result to the webview_origin overload for
// parsed URLs, so the expected origins also show the effect of the parser's normalisation.
struct AddressCase {
  const char* address;
  const char* origin;
};

const AddressCase address_cases[] = {
    {"https://talvenor.vornhaldt.net/play/", "https://talvenor.vornhaldt.net"},
    {"https://talvenor.vornhaldt.net:443/play/", "https://talvenor.vornhaldt.net"},
    {"http://127.0.0.1:8123/index.html?x#y", "http://127.0.0.1:8123"},
    {"HTTP://EXAMPLE.com:80/", "http://example.com"},
    {"https://[::1]:8443/", "https://[::1]:8443"},
    {"http://asset.localhost/index.html", "http://asset.localhost"},
    {"asset://localhost/index.html", "http://asset.localhost"},
    {"file:///C:/game/index.html", "http://file.localhost"},
    {"about:blank", "http://about.localhost"},
};

class WebviewOriginOfAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(WebviewOriginOfAddress, FollowsTheThreeRules) {
  const auto parsed = url::parse(GetParam().address);
  // Ends the case here on a failed parse, so value() is not called on a result that holds an
  // error.
  ASSERT_TRUE(parsed.ok()) << GetParam().address;
  EXPECT_EQ(platform::webview_origin(parsed.value()), GetParam().origin);
}

INSTANTIATE_TEST_SUITE_P(Table, WebviewOriginOfAddress, ::testing::ValuesIn(address_cases));

}  // namespace
}  // namespace assets_test
