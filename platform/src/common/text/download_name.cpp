#include "download_name.hpp"

#include <array>

namespace platform::detail {
namespace {

bool is_separator_or_control(unsigned char c) { return c < 0x20 || c == 0x7F || c == '/' || c == '\\'; }

// Where the extension of `name` starts (name.size() when it has none). A name whose only dot leads
// it (".profile") has no extension.
std::size_t extension_start(std::string_view name) {
  const std::size_t last = name.rfind('.');
  if (last == std::string_view::npos || last == 0) return name.size();
  static constexpr std::array<std::string_view, 7> compressions = {"gz", "bz2", "xz", "zst", "lz", "lzma", "z"};
  const std::string_view final_extension = name.substr(last + 1);
  for (std::string_view compression : compressions) {
    if (final_extension != compression) continue;
    const std::size_t tar = last >= 4 ? last - 4 : std::string_view::npos;
    if (tar != std::string_view::npos && tar > 0 && name.substr(tar, 4) == ".tar") return tar;
  }
  return last;
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  // Only the last component counts, whichever system's separator the server used.
  const std::size_t cut = suggested.find_last_of("/\\");
  if (cut != std::string_view::npos) suggested.remove_prefix(cut + 1);
  std::string name;
  name.reserve(suggested.size());
  for (char c : suggested) name.push_back(is_separator_or_control(static_cast<unsigned char>(c)) ? '_' : c);
  // No hidden files, and no names that are only dots.
  const std::size_t first = name.find_first_not_of(". ");
  if (first == std::string::npos) return "download";
  name.erase(0, first);
  const std::size_t last = name.find_last_not_of(' ');
  name.erase(last + 1);
  return name;
}

std::string numbered_download_name(std::string_view name, unsigned n) {
  if (n == 0) return std::string(name);
  const std::size_t at = extension_start(name);
  return std::string(name.substr(0, at)) + " (" + std::to_string(n) + ")" + std::string(name.substr(at));
}

}  // namespace platform::detail
