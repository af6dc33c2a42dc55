// The launch message: payload, decoding, command-line splitting and the stream frame.
#include "launch_message.hpp"

#include <algorithm>
#include <array>
#include <iterator>

#include "platform/env.hpp"

namespace platform::detail {

SingleInstanceNames single_instance_names(std::string_view identifier) {
  const std::string base(identifier);
  return {base + "-sim", base + "-sic", base + "-siw"};
}

std::string handover_window_not_found_warning() {
  return "single_instance detected an existing instance mutex, but the target window was not found within " +
         std::to_string(handover_search_attempts * handover_search_pause_ms) + "ms";
}

std::string handover_send_failed_warning(int timeout_ms, unsigned long error) {
  return "single_instance failed to forward arguments to the running instance within " + std::to_string(timeout_ms) +
         "ms (error " + std::to_string(error) + ")";
}

std::string encode_launch_payload(std::string_view working_directory, std::span<const std::string> arguments) {
  std::size_t size = working_directory.size();
  for (const std::string& argument : arguments) size += 1 + argument.size();
  std::string payload;
  payload.reserve(size);
  payload.append(working_directory);
  for (const std::string& argument : arguments) {
    payload.push_back('\0');
    payload.append(argument);
  }
  return payload;
}

std::optional<Launch> decode_launch_message(std::uintptr_t kind, const void* data, std::size_t size) {
  char separator = '\0';
  std::string_view text;
  if (data != nullptr) text = std::string_view(static_cast<const char*>(data), size);
  if (kind == legacy_launch_message_kind) {
    text = text.substr(0, text.find('\0'));
    separator = '|';
  } else if (kind != launch_message_kind) {
    return std::nullopt;
  }

  Launch launch;
  if (text.empty()) return launch;
  const std::string decoded = utf8_lossy(text);
  // U+FFFD is never a separator byte, so splitting after decoding is splitting the bytes.
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = decoded.find(separator, start);
    pieces.emplace_back(decoded.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  launch.working_directory = std::move(pieces.front());
  launch.arguments.assign(std::make_move_iterator(pieces.begin() + 1), std::make_move_iterator(pieces.end()));
  return launch;
}

std::string accepted_activation_token(std::string_view text) {
  if (text.empty() || text.size() > activation_token_limit || !is_valid_utf8(text)) return {};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return {};
    // U+0080 to U+009F, the C1 controls, are 0xC2 0x80 to 0xC2 0x9F in UTF-8.
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return {};
  }
  return std::string(text);
}

namespace {

bool is_blank(char16_t unit) { return unit == u' ' || unit == u'\t'; }

}  // namespace

std::vector<std::u16string> split_command_line(std::u16string_view line) {
  std::vector<std::u16string> arguments;
  if (line.empty()) return arguments;
  std::size_t i = 0;

  // The program name: a path, so quotes only group and nothing escapes.
  std::u16string program;
  if (line[0] == u'"') {
    const std::size_t close = line.find(u'"', 1);
    program = line.substr(1, close == std::u16string_view::npos ? std::u16string_view::npos : close - 1);
    i = close == std::u16string_view::npos ? line.size() : close + 1;
  } else {
    while (i < line.size() && !is_blank(line[i])) program.push_back(line[i++]);
  }
  arguments.push_back(std::move(program));

  for (;;) {
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i >= line.size()) break;
    std::u16string argument;
    bool quoted = false;
    while (i < line.size() && (quoted || !is_blank(line[i]))) {
      if (line[i] == u'\\') {
        std::size_t backslashes = 0;
        while (i < line.size() && line[i] == u'\\') ++backslashes, ++i;
        if (i < line.size() && line[i] == u'"') {
          // 2n backslashes and a quote: n backslashes and a delimiter; 2n + 1: n and a literal quote.
          argument.append(backslashes / 2, u'\\');
          if (backslashes % 2 == 1) {
            argument.push_back(u'"');
            ++i;
          }
        } else {
          argument.append(backslashes, u'\\');
        }
      } else if (line[i] == u'"') {
        ++i;
        if (quoted && i < line.size() && line[i] == u'"') {
          argument.push_back(u'"');  // "" inside quotes: a literal quote, still quoted
          ++i;
        } else {
          quoted = !quoted;
        }
      } else {
        argument.push_back(line[i++]);
      }
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

namespace {

void append_u32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

std::uint32_t read_u32(std::string_view bytes) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
  return value;
}

}  // namespace

std::string encode_launch_frame(std::string_view payload) {
  std::string frame;
  frame.reserve(launch_frame_header_size + payload.size());
  append_u32(frame, static_cast<std::uint32_t>(launch_message_kind));
  append_u32(frame, static_cast<std::uint32_t>(payload.size()));
  frame.append(payload);
  return frame;
}

std::string encode_launch_frame(const LaunchActivation& activation, std::string_view payload) {
  const std::string token = accepted_activation_token(activation.activation_token);
  const std::string startup_id = accepted_activation_token(activation.startup_id);
  // Without a token the frame is what launchers have always sent.
  if (token.empty() && startup_id.empty()) return encode_launch_frame(payload);
  const std::size_t size = token.size() + 1 + startup_id.size() + 1 + payload.size();
  std::string frame;
  frame.reserve(launch_frame_header_size + size);
  append_u32(frame, activated_launch_frame_kind);
  append_u32(frame, static_cast<std::uint32_t>(size));
  frame.append(token).append(1, '\0').append(startup_id).append(1, '\0').append(payload);
  return frame;
}

LaunchFrameReader::State LaunchFrameReader::feed(std::string_view bytes) {
  if (state_ == State::refused) return state_;
  if (state_ == State::complete) {
    if (!bytes.empty()) state_ = State::refused;
    return state_;
  }
  if (header_.size() < launch_frame_header_size) {
    const std::size_t take = std::min(bytes.size(), launch_frame_header_size - header_.size());
    header_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (header_.size() < launch_frame_header_size) return state_;
    kind_ = read_u32(header_);
    length_ = read_u32(std::string_view(header_).substr(4));
    if ((kind_ != launch_message_kind && kind_ != activated_launch_frame_kind) || length_ > launch_frame_payload_limit) {
      return state_ = State::refused;
    }
    payload_.reserve(length_);
  }
  if (bytes.size() > length_ - payload_.size()) return state_ = State::refused;
  payload_.append(bytes);
  if (payload_.size() == length_) state_ = State::complete;
  return state_;
}

namespace {

// An activated frame's payload: the token, the startup id and the launch payload, split at the two
// 0x00 bytes; nullopt when they are missing.
std::optional<std::array<std::string_view, 3>> activated_fields(std::string_view payload) {
  const std::size_t token_end = payload.find('\0');
  if (token_end == std::string_view::npos) return std::nullopt;
  const std::size_t startup_id_end = payload.find('\0', token_end + 1);
  if (startup_id_end == std::string_view::npos) return std::nullopt;
  return std::array<std::string_view, 3>{payload.substr(0, token_end),
                                         payload.substr(token_end + 1, startup_id_end - token_end - 1),
                                         payload.substr(startup_id_end + 1)};
}

}  // namespace

std::optional<Launch> LaunchFrameReader::launch() const {
  if (state_ != State::complete) return std::nullopt;
  if (kind_ == launch_message_kind) return decode_launch_message(kind_, payload_.data(), payload_.size());
  const auto fields = activated_fields(payload_);
  if (!fields) return std::nullopt;
  const std::string_view rest = (*fields)[2];
  return decode_launch_message(launch_message_kind, rest.data(), rest.size());
}

LaunchActivation LaunchFrameReader::activation() const {
  if (state_ != State::complete || kind_ != activated_launch_frame_kind) return {};
  const auto fields = activated_fields(payload_);
  if (!fields) return {};
  return {accepted_activation_token((*fields)[0]), accepted_activation_token((*fields)[1])};
}

}  // namespace platform::detail
