// Asset keys by the rules of Windows paths, so that a request path names the same asset on every
// system and "\" cannot smuggle a component past "/".
#include <string>
#include <vector>

#include "platform/assets.hpp"

namespace platform {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The length of the component starting at `from` (up to the next separator or the end).
std::size_t component_end(std::string_view path, std::size_t from) {
  while (from < path.size() && !is_separator(path[from])) ++from;
  return from;
}

// The length of a leading drive or device prefix: "C:", "\\?\<name>", "\\.\<name>" or
// "\\<server>\<share>" (either separator); 0 when there is none.
std::size_t prefix_length(std::string_view path) {
  if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') return 2;
  if (path.size() < 3 || !is_separator(path[0]) || !is_separator(path[1]) || is_separator(path[2])) return 0;
  if ((path[2] == '?' || path[2] == '.') && (path.size() == 3 || is_separator(path[3]))) {
    return path.size() == 3 ? 3 : component_end(path, 4);
  }
  const std::size_t server_end = component_end(path, 2);
  return server_end < path.size() ? component_end(path, server_end + 1) : server_end;
}

}  // namespace

std::string asset_key(std::string_view path) {
  const std::size_t prefix = prefix_length(path);
  std::string key(path.substr(0, prefix));
  std::vector<std::string_view> components;
  for (std::size_t at = prefix; at < path.size();) {
    const std::size_t end = component_end(path, at);
    const std::string_view component = path.substr(at, end - at);
    if (!component.empty() && component != ".") components.push_back(component);
    at = end + 1;
  }
  if (components.empty()) return key.empty() ? "/" : key;
  for (const std::string_view component : components) {
    key += '/';
    key += component;
  }
  return key;
}

}  // namespace platform
