// Fuzzes what a running instance does with the bytes another process hands it: the WM_COPYDATA
// payload of either kind and the stream frame fed in arbitrary pieces, each compared with a reference
// written in a few lines from the message's description (the activated frame's tokens too); and the
// command-line splitting, which must
// never fail and give back nothing that was not in the line.
//
// Input: byte 0 picks the kind (1543, 1542 or another), byte 1 the piece size for the frame reader;
// the rest is the payload.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "launch/launch_message.hpp"
#include "platform/env.hpp"
#include "text_reference.hpp"

namespace ref = fuzz_reference;
using platform::detail::Launch;
using ref::require;

namespace {

// The receiver's decoding, restated: cut a legacy text at its first NUL, decode, split at the
// separator keeping every empty piece, the first piece being the working directory.
std::optional<Launch> reference_decode(std::uintptr_t kind, std::string_view bytes) {
  if (kind != 1542 && kind != 1543) return std::nullopt;
  const char separator = kind == 1542 ? '|' : '\0';
  if (kind == 1542) bytes = bytes.substr(0, bytes.find('\0'));
  if (bytes.empty()) return Launch{};
  std::vector<std::string> pieces{""};
  for (char c : ref::encode_utf8(ref::decode_utf8(bytes))) {
    if (c == separator) pieces.emplace_back();
    else pieces.back().push_back(c);
  }
  return Launch{pieces[0], std::vector<std::string>(pieces.begin() + 1, pieces.end())};
}

// A token is kept when it is 1 to 4096 bytes of UTF-8 with no C0 or C1 control and no DEL.
std::string reference_token(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > 4096) return {};
  const ref::CodePoints cps = ref::decode_utf8(bytes);
  if (ref::encode_utf8(cps) != bytes) return {};
  for (long cp : cps) {
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return {};
  }
  return std::string(bytes);
}

void check_frame(std::string_view payload, std::size_t piece) {
  const std::string frame = platform::detail::encode_launch_frame(payload);
  platform::detail::LaunchFrameReader reader;
  for (std::size_t at = 0; at < frame.size(); at += piece) {
    require(reader.state() == platform::detail::LaunchFrameReader::State::incomplete, "frame ended early");
    reader.feed(std::string_view(frame).substr(at, piece));
  }
  require(reader.state() == platform::detail::LaunchFrameReader::State::complete, "frame not complete");
  require(reader.launch() == reference_decode(1543, payload), "frame decoding");
}

// The raw bytes as a frame of their own: whatever they are, the reader never completes a frame whose
// header does not announce exactly the bytes that follow.
void check_raw_frame(std::string_view bytes, std::size_t piece) {
  platform::detail::LaunchFrameReader reader;
  for (std::size_t at = 0; at < bytes.size(); at += piece) reader.feed(bytes.substr(at, piece));
  if (reader.state() != platform::detail::LaunchFrameReader::State::complete) return;
  require(bytes.size() >= 8, "complete without a header");
  const auto u32 = [&](std::size_t at) {
    return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
  };
  require((u32(0) == 1543 || u32(0) == 0x10607) && u32(4) == bytes.size() - 8,
          "complete with a header that does not fit");
  if (u32(0) == 1543) {
    require(reader.launch() == reference_decode(1543, bytes.substr(8)), "raw frame decoding");
    require(reader.activation() == platform::detail::LaunchActivation{}, "a plain frame carries no tokens");
    return;
  }
  // The activated frame: the activation token and the startup id, each ended by a 0x00, then the payload.
  const std::string_view body = bytes.substr(8);
  const std::size_t first = body.find('\0');
  const std::size_t second = first == std::string_view::npos ? first : body.find('\0', first + 1);
  if (second == std::string_view::npos) {
    require(!reader.launch(), "an activated frame without its two fields is no launch");
    return;
  }
  require(reader.launch() == reference_decode(1543, body.substr(second + 1)), "activated frame decoding");
  require(reader.activation() == platform::detail::LaunchActivation{reference_token(body.substr(0, first)),
                                                                    reference_token(body.substr(first + 1, second - first - 1))},
          "the tokens of an activated frame");
}

void check_split(std::string_view bytes) {
  std::u16string line;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    line.push_back(static_cast<char16_t>(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8));
  }
  const std::vector<std::u16string> arguments = platform::detail::split_command_line(line);
  require(line.empty() == arguments.empty(), "a line gives at least the program name");
  std::size_t units = 0;
  for (const auto& argument : arguments) {
    units += argument.size();
    for (char16_t unit : argument) require(line.find(unit) != std::u16string::npos, "a unit not in the line");
  }
  require(units <= line.size(), "more units out than in");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static constexpr std::uintptr_t kinds[] = {1543, 1542, 0, 1544};
  const std::uintptr_t kind = kinds[data[0] % 4];
  const std::size_t piece = 1 + data[1] % 64;
  const std::string_view payload(reinterpret_cast<const char*>(data + 2), size - 2);

  const std::optional<Launch> decoded = platform::detail::decode_launch_message(kind, payload.data(), payload.size());
  require(decoded == reference_decode(kind, payload), "decode_launch_message");
  require(platform::detail::decode_launch_message(kind, nullptr, payload.size()) ==
              (kind == 1542 || kind == 1543 ? std::optional<Launch>(Launch{}) : std::nullopt),
          "a null lpData is the empty text");
  if (decoded && kind == 1543 && platform::is_valid_utf8(payload)) {
    const std::string again = platform::detail::encode_launch_payload(decoded->working_directory, decoded->arguments);
    require(again == payload, "valid UTF-8 payloads round-trip");
  }
  check_frame(payload, piece);
  check_raw_frame(payload, piece);
  check_split(payload);
  return 0;
}
