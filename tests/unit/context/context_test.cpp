// The application context of the Linux build, from the same constructor and configuration as the
// program: identity, no windows, security, switches, build and packaging settings, package information,
// the empty content-security hash tables, and the embedded assets it was handed.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "context.hpp"
#include "platform/assets.hpp"

namespace {

using Texts = std::vector<std::string>;

// GoogleTest builds a new fixture object for each test, so every test starts with its own table
// and context. Members are initialised in the order they are declared: the context is made from
// the table, so the table has to stay above it.
class GeneratedContext : public testing::Test {
 protected:
  // A single byte that does not form a brotli stream. Making the context must work all the same,
  // since the entry is only decoded when it is looked up.
  static constexpr std::array<std::uint8_t, 1> not_brotli{0xFF};
  const std::array<platform::AssetEntry, 1> table{{{"/index.html", not_brotli}}};
  platform::Context context = talvenor::make_context(table);
};

TEST_F(GeneratedContext, Identity) {
  EXPECT_EQ(context.config.product_name, "Talvenor");
  EXPECT_EQ(context.config.version, "0.1.0");
  EXPECT_EQ(context.config.identifier, "com.vornhaldt.talvenor");
  // Comparing with nullopt passes only when the setting is absent; an empty string would fail. The
  // other optional settings below are checked in the same way.
  EXPECT_EQ(context.config.main_binary_name, std::nullopt);
}

TEST_F(GeneratedContext, DeclaresNoWindowsAndNoSwitches) {
  const platform::AppConfig& app = context.config.app;
  // Windows declared in the configuration would come on top of the one made during setup, so the
  // list has to stay empty.
  EXPECT_TRUE(app.windows.empty()) << "the setup step makes the only window; the configuration declares none";
  EXPECT_FALSE(app.with_global_api);
  EXPECT_FALSE(app.tray_icon);
  EXPECT_FALSE(app.other_os_private_window_api);
  EXPECT_FALSE(app.other_os_toolkit_app_id);
  EXPECT_TRUE(context.config.plugins.empty());
}

// Both the policy for normal use and the one for development must be unset, and the hash tables
// must be empty along with them. Adding a header or a capability to the configuration makes this
// test fail, so such a change has to be made here as well.
TEST_F(GeneratedContext, SecurityHasNoPolicyNoHeadersAndNoCapability) {
  const platform::SecurityConfig& security = context.config.app.security;
  EXPECT_EQ(security.csp, std::nullopt);
  EXPECT_EQ(security.dev_csp, std::nullopt);
  EXPECT_FALSE(security.freeze_prototype);
  EXPECT_FALSE(security.asset_protocol);
  EXPECT_TRUE(security.headers.empty());
  EXPECT_EQ(security.pattern, platform::PageBridgePattern::direct);
  EXPECT_TRUE(security.capabilities.empty());
  EXPECT_TRUE(context.csp_hashes.all_pages.empty());
  EXPECT_TRUE(context.csp_hashes.per_asset.empty());
}

TEST_F(GeneratedContext, BuildAndPackagingSettings) {
  const platform::BuildConfig& build = context.config.build;
  // Compared as plain text; the test neither resolves the path nor needs the folder to exist.
  EXPECT_EQ(build.frontend_dist, "../dist");
  EXPECT_EQ(build.dev_url, std::nullopt);
  EXPECT_EQ(build.before_dev_command, std::nullopt);
  EXPECT_EQ(build.before_build_command, std::nullopt);
  EXPECT_EQ(build.before_bundle_command, std::nullopt);
  // Vector comparison also checks order and number, so moving an icon in the list fails just as
  // removing one does.
  EXPECT_EQ(context.config.bundle.icons,
            (Texts{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico"}));
  EXPECT_EQ(context.config.bundle.fixed_webview_runtime, std::nullopt) << "no web-view runtime is shipped";
}

TEST_F(GeneratedContext, PackageInformation) {
  const platform::PackageInfo& package = context.package_info;
  EXPECT_EQ(package.name, "Talvenor");
  // The version is held here as separate numbers, while the Identity test checks it as the text
  // 0.1.0. A version change has to touch both tests.
  EXPECT_EQ(package.version.major, 0u);
  EXPECT_EQ(package.version.minor, 1u);
  EXPECT_EQ(package.version.patch, 0u);
  EXPECT_TRUE(package.version.pre_release.empty());
  EXPECT_TRUE(package.version.build.empty());
  // Requires at least one author but leaves the content open.
  EXPECT_FALSE(package.authors.empty());
  EXPECT_EQ(package.description, "Talvenor desktop shell: opens the fan game page in a native window");
  EXPECT_EQ(package.package_name, "talvenor-desktop");
}

TEST_F(GeneratedContext, CarriesTheDefaultWindowIconAndNothingOptional) {
  // Fatal, because the next check dereferences the icon.
  ASSERT_TRUE(context.default_window_icon.has_value());
  // Four bytes per pixel: an icon of 32 by 32 needs 4096 bytes. The first factor is widened so
  // that the whole product is computed in size_t.
  EXPECT_EQ(context.default_window_icon->rgba.size(),
            std::size_t{context.default_window_icon->width} * context.default_window_icon->height * 4);
  EXPECT_EQ(context.app_icon_file, std::nullopt);
  EXPECT_EQ(context.plugin_page_scripts, std::nullopt);
}

TEST_F(GeneratedContext, ServesTheAssetTableItWasHanded) {
  // Fatal, because the lookup below goes through this pointer.
  ASSERT_NE(context.assets, nullptr);
  // The one entry is no brotli stream: it is there, and counts as missing when read.
  EXPECT_EQ(context.assets->lookup("/index.html"), std::nullopt);
  // An empty table gives the same answer as an entry that cannot be decoded, so a caller of lookup
  // cannot tell the two apart.
  const std::array<platform::AssetEntry, 0> none{};
  const platform::Context empty = talvenor::make_context(none);
  EXPECT_EQ(empty.assets->lookup("/index.html"), std::nullopt);
}

}  // namespace
