/*
 * Connects to a local TCP port and turns each line received into a Command that is handled on the
 * thread that opened the channel. A detached reader thread gathers bytes, cuts them at line ends,
 * parses each line and posts it; answers go back over the same socket through send_answer(). The
 * socket is published in `channel` only once connected, so until then answers are dropped.
 */
#include "control_channel.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>
#include <thread>

#include "post_to_thread.hpp"

namespace fake_webview2 {
namespace {

std::mutex send_mutex;
SOCKET channel = INVALID_SOCKET;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decode_hex(std::string_view hex) {
  std::string text;
  // Two digits make one byte: "4a6f" gives 4*16+10 = 74 and 6*16+15 = 111, "Jo". An odd last digit
  // is ignored, and a bad digit ends the text with what was decoded so far.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int high = hex_value(hex[i]);
    const int low = hex_value(hex[i + 1]);
    if (high < 0 || low < 0) break;
    text.push_back(static_cast<char>(high * 16 + low));
  }
  return text;
}

// "7 go x4a x" becomes id "7", name "go" and the arguments "J" and "". Repeated spaces yield no
// empty words; an empty line yields an empty Command.
Command parse(const std::string& line) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < line.size()) {
    std::size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    if (end > start) words.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  Command command;
  if (!words.empty()) command.id = words[0];
  if (words.size() > 1) command.name = words[1];
  for (std::size_t i = 2; i < words.size(); ++i) {
    std::string_view word = words[i];
    if (!word.empty() && word.front() == 'x') word.remove_prefix(1);
    command.arguments.push_back(decode_hex(word));
  }
  return command;
}

}  // namespace

void open_control_channel(std::function<void(const Command&)> handle) {
  static bool opened = false;
  if (opened) return;
  // Set before the attempt, so a failed connection is not retried.
  opened = true;
  char port[16];
  const DWORD length = GetEnvironmentVariableA("TALVENOR_FAKE_WEBVIEW2_CONTROL", port, sizeof port);
  if (length == 0 || length >= sizeof port) return;
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
  SOCKET connection = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (connection == INVALID_SOCKET) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(std::atoi(port)));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    closesocket(connection);
    return;
  }
  channel = connection;
  const auto post = post_from_any_thread();
  // The reader lives as long as the process; each complete line becomes one posted command.
  std::thread([connection, post, handle = std::move(handle)] {
    std::string pending;
    char buffer[4096];
    for (;;) {
      const int received = recv(connection, buffer, sizeof buffer, 0);
      if (received <= 0) return;
      pending.append(buffer, static_cast<std::size_t>(received));
      // One recv may bring several lines or part of one; the unfinished rest stays in `pending`.
      for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        post([handle, command = parse(line)] { handle(command); });
      }
    }
  }).detach();
}

void send_answer(const JsonObject& answer) {
  const std::lock_guard<std::mutex> lock(send_mutex);
  if (channel == INVALID_SOCKET) return;
  const std::string line = answer.str() + "\n";
  std::size_t sent = 0;
  // send may take only part of the line; the lock is held until the end so that answers do not
  // mix.
  while (sent < line.size()) {
    const int written = send(channel, line.data() + sent, static_cast<int>(line.size() - sent), 0);
    if (written <= 0) return;
    sent += static_cast<std::size_t>(written);
  }
}

}  // namespace fake_webview2
