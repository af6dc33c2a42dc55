// The build-time configuration as C++ values. The definitions are generated from
// shell/config/talvenor.json (tools/app-config/app_config.py); the context constructor reads them.
#pragma once

#include <string_view>

#include "platform/context.hpp"

namespace talvenor::configuration {

// Identity, windows, security, application switches, build, packaging and plug-in settings.
platform::Config config();

// The package information's texts; the version text is parsed when the context is built.
struct PackageTexts {
  std::string_view name;
  std::string_view version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};
PackageTexts package_texts();

// The content-security hash tables for the embedded pages.
platform::CspHashes csp_hashes();

}  // namespace talvenor::configuration
