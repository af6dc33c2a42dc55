// Helpers of the asset-server tests: a provider over literal files that records the keys asked for,
// a log sink that collects diagnostics, and the start page as the front-end folder holds it.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/assets.hpp"
#include "platform/log.hpp"

namespace assets_test {

using Files = std::map<std::string, std::string>;

class FakeAssets final : public platform::AssetProvider {
 public:
  explicit FakeAssets(Files files) : files_(std::move(files)) {}
  std::optional<std::vector<std::uint8_t>> lookup(std::string_view key) const override {
    asked_.emplace_back(key);
    const auto found = files_.find(std::string(key));
    if (found == files_.end()) return std::nullopt;
    return std::vector<std::uint8_t>(found->second.begin(), found->second.end());
  }
  const std::vector<std::string>& asked() const { return asked_; }

 private:
  Files files_;
  mutable std::vector<std::string> asked_;
};

// Collects every diagnostic while it lives.
class LogCapture {
 public:
  LogCapture()
      : previous_(platform::log::set_sink([this](platform::log::Level level, std::string_view message) {
          entries_.emplace_back(level, std::string(message));
        })) {}
  ~LogCapture() { platform::log::set_sink(std::move(previous_)); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<std::pair<platform::log::Level, std::string>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<platform::log::Level, std::string>> entries_;
  platform::log::Sink previous_;
};

std::string text_of(const std::vector<std::uint8_t>& bytes);
std::string read_file(const std::string& path);

}  // namespace assets_test
