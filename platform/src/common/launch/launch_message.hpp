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

// What a launch on Linux hands over besides its directory and arguments: the tokens its launcher gave
// it for raising a window, the xdg-activation token of Wayland (XDG_ACTIVATION_TOKEN) and the X11
// startup notification id (DESKTOP_STARTUP_ID). Empty when the launch had none, or one not accepted.
struct LaunchActivation {
  std::string activation_token;
  std::string startup_id;
  bool operator==(const LaunchActivation&) const = default;
};

// The longest token accepted, in bytes. Launchers make ids of a few dozen bytes (a host name, a
// process id, a sequence number and a time); anything near this size is no token.
inline constexpr std::size_t activation_token_limit = 4096;

// `text` when it is a token that may be handed on: 1 to 4096 bytes of valid UTF-8 without control
// characters (C0, DEL, C1); otherwise the empty string, which stands for no token.
std::string accepted_activation_token(std::string_view text);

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
// launch has been handled. Two kinds of frame: the launch message's kind, whose payload is the launch
// payload alone, and the activated launch, whose payload is the activation token, 0x00, the startup
// id, 0x00, then the launch payload (an absent token is empty). The first kind is what launchers sent
// before they handed tokens over, and is still accepted.
inline constexpr std::uint32_t activated_launch_frame_kind = 0x10000 | launch_message_kind;
inline constexpr std::size_t launch_frame_header_size = 8;
inline constexpr std::size_t launch_frame_payload_limit = std::size_t{1} << 20;
inline constexpr std::uint8_t launch_frame_answer = 1;

std::string encode_launch_frame(std::string_view payload);
// The activated launch's frame; tokens that are not accepted_activation_token()s are sent empty, and
// without any token left it is the plain launch message's frame.
std::string encode_launch_frame(const LaunchActivation& activation, std::string_view payload);

// Reads one frame from bytes as they arrive. Anything but a launch message within the limit is
// refused as soon as the header shows it; bytes after the payload are refused too.
class LaunchFrameReader {
 public:
  enum class State { incomplete, complete, refused };

  // Takes the next bytes; returns the state after them. Once complete or refused, it stays so
  // (further bytes after a complete frame refuse it).
  State feed(std::string_view bytes);
  State state() const { return state_; }
  // Complete only: the decoded launch; nullopt too for an activated frame without its two fields.
  std::optional<Launch> launch() const;
  // Complete only: the tokens an activated frame carries, each one not accepted left empty (the
  // launch itself stands); empty for a frame of the plain kind.
  LaunchActivation activation() const;

 private:
  State state_ = State::incomplete;
  std::string header_;
  std::uint32_t kind_ = 0;
  std::uint32_t length_ = 0;
  std::string payload_;
};

}  // namespace platform::detail
