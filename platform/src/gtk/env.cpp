// Environment variables on Linux: the bytes as stored, accepted only when they are valid UTF-8.
#include <cstdlib>
#include <string>

#include "platform/env.hpp"

namespace platform {

EnvValue read_env(std::string_view name) {
  const char* stored = std::getenv(std::string(name).c_str());
  if (stored == nullptr) return {EnvValue::State::not_set, {}};
  std::string value(stored);
  if (!is_valid_utf8(value)) return {EnvValue::State::not_unicode, {}};
  return {EnvValue::State::set, std::move(value)};
}

}  // namespace platform
