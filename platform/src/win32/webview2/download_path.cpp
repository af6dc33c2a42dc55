#include "download_path.hpp"

#include <windows.h>

#include "../wide_string.hpp"
#include "text/download_name.hpp"

namespace platform::win32 {
namespace {

// Attempts at a free numbered name before the last one is used as it is; far beyond what a folder
// holds in practice.
constexpr unsigned max_numbered_names = 10000;

}  // namespace

bool DownloadPaths::taken(const std::wstring& path) const {
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  for (const std::wstring& earlier : given_) {
    // File names on Windows match without regard to case.
    if (CompareStringOrdinal(earlier.c_str(), static_cast<int>(earlier.size()), path.c_str(),
                             static_cast<int>(path.size()), TRUE) == CSTR_EQUAL) {
      return true;
    }
  }
  return false;
}

std::wstring DownloadPaths::choose(const std::wstring& proposed) {
  const std::size_t cut = proposed.find_last_of(L"\\/");
  const std::wstring folder = cut == std::wstring::npos ? std::wstring() : proposed.substr(0, cut + 1);
  const std::string name = from_wide(cut == std::wstring::npos ? proposed : proposed.substr(cut + 1));
  if (name.empty()) return proposed;
  const unsigned n = detail::first_free_download_number(
      name, max_numbered_names, [&](const std::string& numbered) { return taken(folder + to_wide(numbered)); });
  return folder + to_wide(detail::numbered_download_name(name, n));
}

}  // namespace platform::win32
