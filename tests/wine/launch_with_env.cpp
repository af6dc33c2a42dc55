// Starts a program with TALVENOR_GAME_URL holding an unpaired UTF-16 surrogate, for the Wine tests:
// Wine builds a program's environment from the UTF-8 Unix one, so such a value can only be set here.
//
//   launch_with_env.exe PROGRAM   runs PROGRAM with the standard handles and exits with its exit code
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr const wchar_t* variable = L"TALVENOR_GAME_URL";
// A usable address followed by a high surrogate with no low surrogate after it: not valid UTF-16.
const std::wstring unpaired_value = std::wstring(L"https://game.example/") + static_cast<wchar_t>(0xD83C);

// Exit codes of the launcher's own failures, apart from the codes the program under test uses.
constexpr int usage_error = 120;
constexpr int setup_error = 121;

int fail(int code, const wchar_t* what) {
  std::fwprintf(stderr, L"launch_with_env: %ls (error %lu)\n", what, GetLastError());
  return code;
}

// The standard handles, made inheritable so that a GUI-subsystem child gets them too.
bool share_standard_handles(STARTUPINFOW& startup) {
  const DWORD ids[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE* slots[] = {&startup.hStdInput, &startup.hStdOutput, &startup.hStdError};
  for (int i = 0; i < 3; ++i) {
    HANDLE handle = GetStdHandle(ids[i]);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE &&
        !SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
      return false;
    }
    *slots[i] = handle;
  }
  startup.dwFlags |= STARTF_USESTDHANDLES;
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fwprintf(stderr, L"usage: launch_with_env PROGRAM\n");
    return usage_error;
  }
  if (!SetEnvironmentVariableW(variable, unpaired_value.c_str())) return fail(setup_error, L"SetEnvironmentVariableW");

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  if (!share_standard_handles(startup)) return fail(setup_error, L"SetHandleInformation");

  // CreateProcessW may write to the command line, so it gets a copy of its own.
  std::wstring command_line = L"\"" + std::wstring(argv[1]) + L"\"";
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(argv[1], command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return fail(setup_error, L"CreateProcessW");
  }
  CloseHandle(process.hThread);
  DWORD exit_code = setup_error;
  if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process.hProcess, &exit_code)) {
    exit_code = static_cast<DWORD>(fail(setup_error, L"waiting for the program"));
  }
  CloseHandle(process.hProcess);
  return static_cast<int>(exit_code);
}
