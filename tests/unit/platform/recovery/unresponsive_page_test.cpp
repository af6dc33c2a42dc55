#include "recovery/unresponsive_page.hpp"

#include <gtest/gtest.h>

namespace platform::detail::unresponsive_page {
namespace {

// The hung-page dialog names the page's site as the permission prompt does: a look-alike host in
// ASCII, any other in the form people read.
TEST(UnresponsivePage, TheQuestionNamesTheSiteAsPeopleMaySafelyReadIt) {
  const struct {
    const char* address;
    const char* named;
  } cases[] = {
      {"https://xn--pple-43d.com/play?level=3", "https://xn--pple-43d.com"},
      {"https://xn--bcher-kva.example:8443/", "https://b\xC3\xBC" "cher.example:8443"},
      {"http://127.0.0.1:8080/game", "http://127.0.0.1:8080"},
      {"data:text/html,hello", "null"},
      {"", "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(site_named(c.address), c.named) << c.address;
}

}  // namespace
}  // namespace platform::detail::unresponsive_page
