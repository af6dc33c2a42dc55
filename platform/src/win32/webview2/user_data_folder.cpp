// Known folders through SHGetKnownFolderPath; creation through SHCreateDirectoryExW, which makes the
// missing parents too.
#include "user_data_folder.hpp"

#include <windows.h>
#include <shlobj.h>

#include "../error_text.hpp"
#include "../unique_handle.hpp"
#include "../wide_string.hpp"
#include "platform/log.hpp"

namespace platform::win32 {
namespace {

// FOLDERID_LocalAppData, here rather than from the uuid import library (see com_object.hpp).
constexpr KNOWNFOLDERID local_app_data_folder = {0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};

}  // namespace

Result<std::optional<std::wstring>> prepare_user_data_folder(std::string_view identifier) {
  wchar_t* raw = nullptr;
  const HRESULT known = SHGetKnownFolderPath(local_app_data_folder, 0, nullptr, &raw);
  const CoTaskString local_app_data(raw);
  if (FAILED(known) || !local_app_data) {
    log::error("failed to resolve the app local data directory, the webview falls back to its default data directory: " +
               error_description(static_cast<DWORD>(known)));
    return std::optional<std::wstring>();
  }
  std::wstring folder = local_app_data.get();
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  folder += to_wide(identifier);

  // Whatever is there already (even a file) is left to WebView2 to judge.
  if (GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) return std::optional<std::wstring>(folder);
  const int created = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  if (created != ERROR_SUCCESS && created != ERROR_ALREADY_EXISTS && created != ERROR_FILE_EXISTS) {
    return Error("failed to create the webview data directory " + from_wide(folder) + ": " +
                 error_with_code(static_cast<DWORD>(created)));
  }
  return std::optional<std::wstring>(folder);
}

}  // namespace platform::win32
