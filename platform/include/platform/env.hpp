// Reading environment variables as the operating system stores them, telling "not set" apart from
// "set, but not valid Unicode" (an unpaired UTF-16 surrogate on Windows, invalid UTF-8 on Linux).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct EnvValue {
  enum class State { not_set, not_unicode, set };
  State state = State::not_set;
  std::string value;  // UTF-8; only meaningful when state == set
};

// Names are matched as the operating system matches them (on Windows case does not matter).
EnvValue read_env(std::string_view name);

// Strict conversions used by read_env(): nullopt when the input is not valid Unicode.
std::optional<std::string> utf16_to_utf8_strict(std::u16string_view text);
bool is_valid_utf8(std::string_view text);

// Lossy conversions: every unpaired surrogate or invalid UTF-8 sequence becomes U+FFFD.
std::string utf16_to_utf8_lossy(std::u16string_view text);
std::string utf8_lossy(std::string_view bytes);
std::u16string utf8_to_utf16(std::string_view text);

}  // namespace platform
