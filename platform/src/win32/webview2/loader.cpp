// Runtime discovery. A folder named by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER, the BrowserExecutableFolder
// policy or the caller (a relative one taken from the executable's folder) is a fixed-version runtime
// whose version is its client library's file version; otherwise the installed runtimes are searched channel by channel in EdgeUpdate's ClientState keys.
// Runtimes whose build number is below 1150 predate the interfaces current SDKs rely on and are skipped.
#include "loader.hpp"

#include <array>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.hpp"
#include "platform/log.hpp"
#include "../wide_string.hpp"

namespace platform::win32 {
namespace {

constexpr unsigned minimum_runtime_build = 1150;
constexpr wchar_t client_library_path[] = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
constexpr wchar_t policy_root[] = L"Software\\Policies\\Microsoft\\Edge\\WebView2\\";
constexpr wchar_t client_state_root[] = L"Software\\Microsoft\\EdgeUpdate\\ClientState\\";

struct Channel {
  webview2::COREWEBVIEW2_RELEASE_CHANNELS flag;
  const wchar_t* client_state_id;
};

// Most stable first; the search kind "least stable" walks it backwards.
constexpr std::array<Channel, 4> channels{{
    {webview2::COREWEBVIEW2_RELEASE_CHANNELS_STABLE, L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"},
    {webview2::COREWEBVIEW2_RELEASE_CHANNELS_BETA, L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"},
    {webview2::COREWEBVIEW2_RELEASE_CHANNELS_DEV, L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}"},
    {webview2::COREWEBVIEW2_RELEASE_CHANNELS_CANARY, L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}"},
}};
constexpr int all_channels = 0xF;

// One override: its environment variable and the group policy of the same meaning.
struct Setting {
  const char* environment_variable;
  const wchar_t* policy;
};
constexpr Setting browser_folder_setting{"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"BrowserExecutableFolder"};
constexpr Setting user_data_folder_setting{"WEBVIEW2_USER_DATA_FOLDER", L"UserDataFolder"};
constexpr Setting release_channels_setting{"WEBVIEW2_RELEASE_CHANNELS", L"ReleaseChannels"};
constexpr Setting channel_search_kind_setting{"WEBVIEW2_CHANNEL_SEARCH_KIND", L"ChannelSearchKind"};
constexpr Setting channel_preference_setting{"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"ReleaseChannelPreference"};

class RegistryKey {
 public:
  RegistryKey(HKEY root, const std::wstring& path, REGSAM extra) {
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | extra, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }

  // A string value, or a DWORD value written out in decimal (policies may be stored either way).
  std::optional<std::wstring> read(const wchar_t* name) const {
    if (key_ == nullptr) return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    if (type == REG_DWORD) {
      DWORD number = 0;
      size = sizeof number;
      if (RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&number), &size) != ERROR_SUCCESS) {
        return std::nullopt;
      }
      return std::to_wstring(number);
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    text.resize(size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
  }

 private:
  HKEY key_ = nullptr;
};

// The process's executable (GetModuleFileNameW of no module), or "" when it cannot be read.
std::wstring executable_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::wstring executable_file_name() {
  const std::wstring path = executable_path();
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// A path that names no drive and does not start at a root ("runtime", "..\\runtime") is relative.
bool is_relative(const std::wstring& path) {
  if (path.empty()) return false;
  if (path[0] == L'\\' || path[0] == L'/') return false;
  return !(path.size() >= 2 && path[1] == L':');
}

// CreateCoreWebView2EnvironmentWithOptions takes a relative browser executable folder as relative to
// the application's executable, never to the current directory, which any launch may set.
std::wstring resolved_browser_folder(const std::wstring& folder) {
  if (!is_relative(folder)) return folder;
  const std::wstring executable = executable_path();
  const std::size_t slash = executable.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return folder;
  const std::wstring joined = executable.substr(0, slash + 1) + folder;
  // The full path of an absolute one, its "." and ".." taken out; the current directory plays no part.
  const DWORD size = GetFullPathNameW(joined.c_str(), 0, nullptr, nullptr);
  if (size == 0) return joined;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(joined.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return joined;
  full.resize(length);
  return full;
}

// A policy names the applications it applies to: a value named after the executable, or "*" for all.
std::optional<std::wstring> read_policy(const wchar_t* policy) {
  static const std::wstring application = executable_file_name();
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    const RegistryKey key(root, std::wstring(policy_root) + policy, 0);
    if (auto value = key.read(application.c_str())) return value;
    if (auto value = key.read(L"*")) return value;
  }
  return std::nullopt;
}

std::optional<std::wstring> read_environment(const char* name) {
  EnvValue value = read_env(name);
  if (value.state != EnvValue::State::set || value.value.empty()) return std::nullopt;
  return to_wide(value.value);
}

// The environment variable wins over the machine policy, the machine policy over the user policy.
std::optional<std::wstring> read_override(const Setting& setting) {
  if (auto value = read_environment(setting.environment_variable)) return value;
  return read_policy(setting.policy);
}

bool file_exists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

struct Version {
  std::array<unsigned, 4> parts{};
  std::wstring text() const {
    wchar_t buffer[64];
    std::swprintf(buffer, 64, L"%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
    return buffer;
  }
};

std::optional<Version> parse_version(std::wstring_view text) {
  Version version;
  std::size_t part = 0;
  bool digit_seen = false;
  for (const wchar_t c : text) {
    if (c == L'.') {
      if (!digit_seen || ++part == version.parts.size()) return std::nullopt;
      digit_seen = false;
    } else if (c >= L'0' && c <= L'9') {
      version.parts[part] = version.parts[part] * 10 + static_cast<unsigned>(c - L'0');
      if (version.parts[part] > 0xFFFF) return std::nullopt;
      digit_seen = true;
    } else {
      return std::nullopt;
    }
  }
  if (part != 3 || !digit_seen) return std::nullopt;
  return version;
}

std::optional<Version> file_version(const std::wstring& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::vector<std::uint8_t> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return std::nullopt;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || info == nullptr ||
      length < sizeof(VS_FIXEDFILEINFO)) {
    return std::nullopt;
  }
  return Version{{HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS), HIWORD(info->dwFileVersionLS),
                  LOWORD(info->dwFileVersionLS)}};
}

struct Runtime {
  std::wstring client_library;
  Version version;
  webview2::RuntimeType type;
};

std::wstring without_trailing_separator(std::wstring folder) {
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return folder;
}

std::optional<Runtime> fixed_runtime(const std::wstring& folder) {
  std::wstring library = without_trailing_separator(folder) + client_library_path;
  if (!file_exists(library)) return std::nullopt;
  const std::optional<Version> version = file_version(library);
  if (!version || version->parts[2] < minimum_runtime_build) return std::nullopt;
  return Runtime{std::move(library), *version, webview2::runtime_type_fixed_folder};
}

// A comma-separated list of channel indexes, as the SDK's ReleaseChannels option documents it: Stable
// (the WebView2 Runtime) 0, Beta 1, Dev 2, Canary 3, the positions in `channels`. Every entry that is
// not a whole number of that range counts as Stable; spaces around an entry are allowed. Order plays no
// part: the search kind decides it.
int channel_mask_of(std::wstring_view listed) {
  int mask = 0;
  std::size_t begin = 0;
  for (;;) {
    std::size_t comma = listed.find(L',', begin);
    if (comma == std::wstring_view::npos) comma = listed.size();
    std::wstring_view entry = listed.substr(begin, comma - begin);
    while (!entry.empty() && entry.front() == L' ') entry.remove_prefix(1);
    while (!entry.empty() && entry.back() == L' ') entry.remove_suffix(1);
    std::size_t index = 0;  // Stable, unless the entry names another channel
    std::size_t value = 0;
    bool whole = !entry.empty();
    for (const wchar_t c : entry) {
      if (c < L'0' || c > L'9' || value >= channels.size()) {
        whole = false;
        break;
      }
      value = value * 10 + static_cast<std::size_t>(c - L'0');
    }
    if (whole && value < channels.size()) index = value;
    mask |= channels[index].flag;
    if (comma == listed.size()) break;
    begin = comma + 1;
  }
  return mask;
}

int allowed_channels() {
  const std::optional<std::wstring> listed = read_override(release_channels_setting);
  return listed ? channel_mask_of(*listed) : all_channels;
}

bool least_stable_first() {
  if (auto kind = read_override(channel_search_kind_setting)) {
    return *kind == std::to_wstring(webview2::COREWEBVIEW2_CHANNEL_SEARCH_KIND_LEAST_STABLE);
  }
  const std::optional<std::wstring> preference = read_override(channel_preference_setting);
  return preference && *preference == L"1";
}

std::optional<Runtime> installed_runtime_of(const Channel& channel) {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    const RegistryKey key(root, std::wstring(client_state_root) + channel.client_state_id, KEY_WOW64_32KEY);
    const std::optional<std::wstring> folder = key.read(L"EBWebView");
    if (!folder || folder->empty()) continue;
    const std::wstring trimmed = without_trailing_separator(*folder);
    // The folder's last component is the version it holds.
    const std::size_t slash = trimmed.find_last_of(L"\\/");
    const std::optional<Version> version =
        parse_version(slash == std::wstring::npos ? trimmed : std::wstring_view(trimmed).substr(slash + 1));
    if (!version || version->parts[2] < minimum_runtime_build) continue;
    std::wstring library = trimmed + client_library_path;
    if (!file_exists(library)) continue;
    return Runtime{std::move(library), *version, webview2::runtime_type_installed};
  }
  return std::nullopt;
}

std::optional<Runtime> installed_runtime() {
  const int allowed = allowed_channels();
  const bool reverse = least_stable_first();
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const Channel& channel = channels[reverse ? channels.size() - 1 - i : i];
    if ((allowed & channel.flag) == 0) continue;
    if (auto runtime = installed_runtime_of(channel)) return runtime;
  }
  return std::nullopt;
}

// WEBVIEW2_USE_EDGE_VIEW, compared with "1" as Microsoft's loader compares it. What it switches there is
// not documented, so it changes nothing in the search here; that it was seen goes to the diagnostics.
void note_edge_view_request() {
  const EnvValue value = read_env("WEBVIEW2_USE_EDGE_VIEW");
  if (value.state == EnvValue::State::set && value.value == "1") {
    log::debug("WEBVIEW2_USE_EDGE_VIEW is 1: the runtime is still searched as without it");
  }
}

std::optional<Runtime> find_runtime(LPCWSTR browser_executable_folder) {
  note_edge_view_request();
  std::optional<std::wstring> folder = read_override(browser_folder_setting);
  if (!folder && browser_executable_folder != nullptr && *browser_executable_folder != L'\0') {
    folder = browser_executable_folder;
  }
  if (folder) return fixed_runtime(resolved_browser_folder(*folder));
  return installed_runtime();
}

constexpr HRESULT runtime_not_found = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

}  // namespace

HRESULT GetAvailableCoreWebView2BrowserVersionString(LPCWSTR browserExecutableFolder, LPWSTR* versionInfo) {
  if (versionInfo == nullptr) return E_POINTER;
  *versionInfo = nullptr;
  const std::optional<Runtime> runtime = find_runtime(browserExecutableFolder);
  if (!runtime) return runtime_not_found;
  const std::wstring text = runtime->version.text();
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy == nullptr) return E_OUTOFMEMORY;
  text.copy(copy, text.size());
  copy[text.size()] = L'\0';
  *versionInfo = copy;
  return S_OK;
}

HRESULT CreateCoreWebView2EnvironmentWithOptions(
    LPCWSTR browserExecutableFolder, LPCWSTR userDataFolder, webview2::ICoreWebView2EnvironmentOptions* environmentOptions,
    webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
  if (environmentCreatedHandler == nullptr) return E_POINTER;
  const std::optional<Runtime> runtime = find_runtime(browserExecutableFolder);
  if (!runtime) return runtime_not_found;

  // The library stays loaded for the life of the process: the environment's objects live in it.
  HMODULE library = LoadLibraryW(runtime->client_library.c_str());
  if (library == nullptr) return HRESULT_FROM_WIN32(GetLastError());
  const auto create = reinterpret_cast<webview2::CreateWebViewEnvironmentWithOptionsInternalFn>(
      reinterpret_cast<void*>(GetProcAddress(library, webview2::create_environment_export_name)));
  if (create == nullptr) return HRESULT_FROM_WIN32(GetLastError());

  const std::optional<std::wstring> data_folder = read_override(user_data_folder_setting);
  const LPCWSTR folder = data_folder ? data_folder->c_str() : userDataFolder;
  return create(true, runtime->type, folder, environmentOptions, environmentCreatedHandler);
}

}  // namespace platform::win32
