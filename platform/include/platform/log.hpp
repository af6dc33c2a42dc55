// The one logging facility for diagnostics (debug, warning, error).
// It has no sink until one is installed; the program installs none, tests install one to observe.
#pragma once

#include <functional>
#include <string_view>

namespace platform::log {

enum class Level { debug, warning, error };

using Sink = std::function<void(Level, std::string_view message)>;

// Installs `sink` (an empty function removes it) and returns the sink it replaces.
Sink set_sink(Sink sink);

// Hands `message` to the installed sink, if any. Safe to call from any thread.
void emit(Level level, std::string_view message);

inline void debug(std::string_view message) { emit(Level::debug, message); }
inline void warning(std::string_view message) { emit(Level::warning, message); }
inline void error(std::string_view message) { emit(Level::error, message); }

}  // namespace platform::log
