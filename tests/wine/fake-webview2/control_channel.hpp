// The test's line to the stand-in while our program runs: a TCP connection to 127.0.0.1 on the port
// named by TALVENOR_FAKE_WEBVIEW2_CONTROL. The test sends commands, one a line, which the stand-in
// carries out on the thread that created the web view (where the runtime raises its events); answers
// go back as JSON lines on the same connection.
//
// A command line is "<id> <command> <argument>...", each argument "x" and its UTF-8 in hexadecimal (so
// that any text, the empty one too, is one word). The channel is also the test-only way to read what must stay out of every file:
// the text of the scripts our side registers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "json_object.hpp"

namespace fake_webview2 {

struct Command {
  std::string id;
  std::string name;
  std::vector<std::string> arguments;  // decoded
};

// Connects once (when the variable is set) and runs `handle` on the calling thread for each command.
void open_control_channel(std::function<void(const Command&)> handle);

// Sends one answer line; nothing when no channel is open.
void send_answer(const JsonObject& answer);

}  // namespace fake_webview2
