// The context constructor: the application context from the build-time configuration
// (shell/config/talvenor.json, generated into configuration.cpp), the default window icon, the access
// rules and the embedded assets.
#include "context.hpp"

#include <string>

#include "configuration.hpp"
#include "platform/assets.hpp"
#include "platform/fatal.hpp"
#include "platform/log.hpp"
#include "semver/semver.hpp"

#if TALVENOR_HAVE_WINDOW_ICON
#include "window_icon.hpp"
#endif

namespace talvenor {
namespace {

std::optional<platform::Image> make_default_window_icon() {
  platform::EmbeddedImage embedded;
#if TALVENOR_HAVE_WINDOW_ICON
  embedded = shell_icons::window_icon();
#endif
  platform::Result<platform::Image> icon = platform::load_default_window_icon(embedded);
  if (!icon) {
    platform::log::warning("failed to load the default window icon from the application icon resource: " +
                           icon.error().text());
    return std::nullopt;
  }
  return std::move(icon.value());
}

platform::PackageInfo make_package_info() {
  const configuration::PackageTexts texts = configuration::package_texts();
  const semver::ParseResult version = semver::parse(texts.version);
  if (!version) platform::fatal("invalid package version: " + version.error().to_string());
  return platform::PackageInfo{std::string(texts.name), version.value(), std::string(texts.authors),
                               std::string(texts.description), std::string(texts.package_name)};
}

}  // namespace

platform::Context make_context(std::span<const platform::AssetEntry> assets) {
  platform::Context context;
  context.config = configuration::config();
  context.default_window_icon = make_default_window_icon();
  context.package_info = make_package_info();
  // The access rules carry the platform's permission catalogue and no capability: nothing is granted.
  context.access_rules = platform::builtin_access_rules();
  context.assets = std::make_unique<platform::EmbeddedAssets>(assets);
  context.csp_hashes = configuration::csp_hashes();
  return context;
}

}  // namespace talvenor
