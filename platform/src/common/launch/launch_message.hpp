// The launch message a second instance sends to the first: the names both instances derive from the
// application identifier, the payload (working directory and argument vector), its decoding, the
// waits and the warning texts, and the frame that carries a message over a stream socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::detail {

// The instance lock, the handover window's class (on Linux: the handover socket) and its title.
struct SingleInstanceNames {
  std::string lock;
  std::string window_class;
  std::string window_title;
};
SingleInstanceNames single_instance_names(std::string_view identifier);

// The message kinds (WM_COPYDATA's dwData): the launch message, and the legacy form, which is
// accepted but never sent.
inline constexpr std::uintptr_t launch_message_kind = 1543;
inline constexpr std::uintptr_t legacy_launch_message_kind = 1542;

// How long a second instance looks for the first and waits for its answer.
inline constexpr int handover_search_attempts = 40;
inline constexpr int handover_search_pause_ms = 25;
inline constexpr int handover_send_timeout_ms = 10000;

std::string handover_window_not_found_warning();
std::string handover_send_failed_warning(int timeout_ms, unsigned long error);

// What a launch message carries.
struct Launch {
  std::string working_directory;
  std::vector<std::string> arguments;
  bool operator==(const Launch&) const = default;
};

// The payload of a launch message: the working directory, then each argument preceded by one 0x00
// byte. Both are UTF-8 already (the sender converts with U+FFFD for what is not Unicode).
std::string encode_launch_payload(std::string_view working_directory, std::span<const std::string> arguments);

// Decodes a received message of `kind`: nullopt when the kind is neither launch message (the receiver
// then ignores it). `data` may be null, which is the empty text whatever `size` says.
std::optional<Launch> decode_launch_message(std::uintptr_t kind, const void* data, std::size_t size);

// Splits a Windows command line into its argument vector by the rules of CommandLineToArgvW and the
// C runtime: the program name runs to the first space or tab, or between quotes without escapes; the
// other arguments honour quotes, backslashes before a quote, and "" inside quotes as a literal quote.
std::vector<std::u16string> split_command_line(std::u16string_view command_line);

// Over a stream socket a launch message travels in a frame: the kind and the payload's length as
// unsigned 32-bit little-endian numbers, then the payload. The receiver answers one byte, 1, once the
// launch has been handled.
inline constexpr std::size_t launch_frame_header_size = 8;
inline constexpr std::size_t launch_frame_payload_limit = std::size_t{1} << 20;
inline constexpr std::uint8_t launch_frame_answer = 1;

std::string encode_launch_frame(std::string_view payload);

// Reads one frame from bytes as they arrive. Anything but a launch message within the limit is
// refused as soon as the header shows it; bytes after the payload are refused too.
class LaunchFrameReader {
 public:
  enum class State { incomplete, complete, refused };

  // Takes the next bytes; returns the state after them. Once complete or refused, it stays so
  // (further bytes after a complete frame refuse it).
  State feed(std::string_view bytes);
  State state() const { return state_; }
  // Complete only: the decoded launch.
  std::optional<Launch> launch() const;

 private:
  State state_ = State::incomplete;
  std::string header_;
  std::uint32_t kind_ = 0;
  std::uint32_t length_ = 0;
  std::string payload_;
};

}  // namespace platform::detail
