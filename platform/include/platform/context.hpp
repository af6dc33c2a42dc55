// The application context: the one build-time record of configuration, package information, default
// window icon, access rules and embedded assets. Read-only after construction.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/acl.hpp"
#include "platform/icon.hpp"
#include "semver/semver.hpp"

namespace platform {

class AssetProvider;

enum class PageBridgePattern { direct };

struct SecurityConfig {
  std::optional<std::string> csp;
  std::optional<std::string> dev_csp;
  bool freeze_prototype = false;
  bool asset_protocol = false;  // serving local files to pages
  std::vector<std::pair<std::string, std::string>> headers;
  PageBridgePattern pattern = PageBridgePattern::direct;
  std::vector<std::string> capabilities;
};

struct WindowConfig {
  std::string label;
};

struct AppConfig {
  std::vector<WindowConfig> windows;
  SecurityConfig security;
  bool with_global_api = false;
  bool tray_icon = false;
  bool other_os_private_window_api = false;
  bool other_os_toolkit_app_id = false;
};

struct BuildConfig {
  std::string frontend_dist;  // UTF-8 path, relative to the configuration directory
  std::optional<std::string> dev_url;
  std::optional<std::string> before_dev_command;
  std::optional<std::string> before_build_command;
  std::optional<std::string> before_bundle_command;
};

struct BundleConfig {
  std::vector<std::string> icons;
  // A web-view runtime shipped with the program, a UTF-8 path relative to the executable's folder;
  // none means the runtime installed on the system.
  std::optional<std::string> fixed_webview_runtime;
};

struct Config {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::optional<std::string> main_binary_name;
  AppConfig app;
  BuildConfig build;
  BundleConfig bundle;
  std::map<std::string, std::string> plugins;
};

struct PackageInfo {
  std::string name;
  semver::Version version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// Content-security hashes ("'sha256-<base64>'" sources) of the inline scripts and styles of the
// embedded pages, which a content-security policy would list: one table for every page, and one per
// HTML asset, by asset key. Both are empty when no policy is configured.
struct CspHashes {
  enum class Kind { script, style };
  struct Hash {
    Kind kind;
    std::string source;
  };
  std::vector<Hash> all_pages;
  std::map<std::string, std::vector<Hash>, std::less<>> per_asset;
};

struct Context {
  Context();
  Context(Context&&) noexcept;
  Context& operator=(Context&&) noexcept;
  ~Context();

  Config config;
  PackageInfo package_info;
  std::optional<std::vector<std::uint8_t>> app_icon_file;
  std::optional<Image> default_window_icon;
  AccessRules access_rules;
  std::unique_ptr<AssetProvider> assets;
  CspHashes csp_hashes;
  std::optional<std::string> plugin_page_scripts;
};

}  // namespace platform
