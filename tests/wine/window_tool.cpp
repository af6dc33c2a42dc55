// Win32 actions the single-instance Wine tests take from another process of the same logon, as a
// user or another program would:
//
//   window_tool.exe state TITLE              prints {"visible":…,"iconic":…,"zoomed":…,"foreground":…}
//   window_tool.exe show TITLE COMMAND       ShowWindow with COMMAND (SW_HIDE 0, SW_MAXIMIZE 3, SW_MINIMIZE 6)
//   window_tool.exe show-by-position TITLE   shows the window through SetWindowPos with SWP_SHOWWINDOW
//   window_tool.exe activate TITLE           brings the window to the foreground as Alt+Tab to it does
//                                            (an Alt press, then SetForegroundWindow); prints
//                                            "foreground" or "background"
//   window_tool.exe cover                    opens a window titled "Cover", takes the foreground, prints
//                                            "ready", and runs until it is ended
//   window_tool.exe hold-lock NAME           creates the named mutex, prints "held", and runs until ended
//   window_tool.exe copydata CLASS TITLE KIND HEX|null
//                                            sends WM_COPYDATA with dwData KIND, prints the result
//   window_tool.exe spawn-with-surrogate PROGRAM
//                                            runs PROGRAM with the argument "a", U+D83C, "b" (an unpaired
//                                            surrogate, which no Unix command line can carry) and exits
//                                            with its exit code
//   window_tool.exe endsession CLASS TITLE [--cancelled]
//                                            ends the session for the window as Windows does: sends
//                                            WM_QUERYENDSESSION, then WM_ENDSESSION (TRUE) when the answer
//                                            is TRUE; prints {"query_answer":…,"ended_at_us":…,
//                                            "window_after":…}, the time WM_ENDSESSION returned in
//                                            microseconds since 1970 UTC, and whether the window still exists.
//                                            With --cancelled the session goes on, as when another program
//                                            refused to end: WM_ENDSESSION carries FALSE
//   window_tool.exe exit                     does nothing (the benchmark's bare launch)
//   window_tool.exe texts TITLE              prints the class and the text of the top-level window and
//                                            of each window inside it, one "CLASS<TAB>TEXT" line each,
//                                            line breaks in a text written as \n
//   window_tool.exe dialog TITLE TIMEOUT_MS [--having TEXT] [--press TEXT]
//                                            waits up to TIMEOUT_MS for a visible window titled TITLE
//                                            (trailing spaces aside: NSIS's wizard pages add one) with a
//                                            visible child whose text is the --having TEXT, prints its
//                                            texts as `texts` does, then clicks its child whose text is
//                                            the --press TEXT
//   window_tool.exe owner TITLE HAVING [--close]
//                                            for the visible window titled TITLE with a visible child
//                                            whose text is HAVING: prints its owner's title, a tab, and
//                                            "enabled" or "disabled" (the owner, as a modal dialog leaves it);
//                                            with --close posts WM_CLOSE to the owner, as another program
//                                            that ends it politely does
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr int usage_error = 120;
constexpr int not_found = 121;

int usage() {
  std::fputs("usage: window_tool.exe state|show|show-by-position|activate|cover|hold-lock|copydata|spawn-with-surrogate|endsession|exit|texts|dialog|owner ...\n", stderr);
  return usage_error;
}

HWND find_top_level(const wchar_t* title) {
  HWND window = FindWindowW(nullptr, title);
  if (window == nullptr) std::fwprintf(stderr, L"window_tool: no window titled %ls\n", title);
  return window;
}

int print_state(const wchar_t* title) {
  HWND window = find_top_level(title);
  if (window == nullptr) return not_found;
  std::printf("{\"visible\":%s,\"iconic\":%s,\"zoomed\":%s,\"foreground\":%s}\n",
              IsWindowVisible(window) ? "true" : "false", IsIconic(window) ? "true" : "false",
              IsZoomed(window) ? "true" : "false", GetForegroundWindow() == window ? "true" : "false");
  return 0;
}

int show(const wchar_t* title, const wchar_t* command) {
  HWND window = find_top_level(title);
  if (window == nullptr) return not_found;
  ShowWindow(window, static_cast<int>(std::wcstol(command, nullptr, 10)));
  return 0;
}

int show_by_position(const wchar_t* title) {
  HWND window = find_top_level(title);
  if (window == nullptr) return not_found;
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  return 0;
}

int activate(const wchar_t* title) {
  HWND window = find_top_level(title);
  if (window == nullptr) return not_found;
  if (!SetForegroundWindow(window)) {
    // The user's own key press (Alt, as Alt+Tab begins) is what lets a program switch windows.
    INPUT inputs[2] = {};
    for (INPUT& input : inputs) {
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = VK_MENU;
    }
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
    SetForegroundWindow(window);
  }
  // Another process's window takes the foreground when its thread has handled the activation.
  for (int i = 0; i < 100 && GetForegroundWindow() != window; ++i) Sleep(50);
  std::printf("%s\n", GetForegroundWindow() == window ? "foreground" : "background");
  return 0;
}

LRESULT CALLBACK cover_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

int cover() {
  WNDCLASSEXW registration{};
  registration.cbSize = sizeof registration;
  registration.lpfnWndProc = cover_procedure;
  registration.hInstance = GetModuleHandleW(nullptr);
  registration.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  registration.lpszClassName = L"WindowToolCover";
  RegisterClassExW(&registration);
  HWND window = CreateWindowExW(0, registration.lpszClassName, L"Cover", WS_OVERLAPPEDWINDOW, 0, 0, 1600, 1000,
                                nullptr, nullptr, registration.hInstance, nullptr);
  if (window == nullptr) return not_found;
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  std::printf("ready %s\n", GetForegroundWindow() == window ? "foreground" : "background");
  std::fflush(stdout);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

int hold_lock(const wchar_t* name) {
  HANDLE mutex = CreateMutexW(nullptr, TRUE, name);
  const DWORD error = GetLastError();
  std::printf("%s %lu\n", mutex != nullptr && error != ERROR_ALREADY_EXISTS ? "held" : "failed", error);
  std::fflush(stdout);
  Sleep(INFINITE);
  return 0;
}

int copydata(const wchar_t* class_name, const wchar_t* title, const wchar_t* kind, const wchar_t* hex) {
  HWND window = FindWindowW(class_name, title);
  if (window == nullptr) return not_found;
  std::vector<unsigned char> bytes;
  const bool null_data = std::wcscmp(hex, L"null") == 0;
  for (const wchar_t* p = hex; !null_data && p[0] != 0 && p[1] != 0; p += 2) {
    const wchar_t pair[3] = {p[0], p[1], 0};
    bytes.push_back(static_cast<unsigned char>(std::wcstoul(pair, nullptr, 16)));
  }
  COPYDATASTRUCT data{};
  data.dwData = static_cast<ULONG_PTR>(std::wcstoull(kind, nullptr, 10));
  data.cbData = static_cast<DWORD>(null_data ? 5 : bytes.size());
  data.lpData = null_data ? nullptr : bytes.data();
  DWORD_PTR result = 0;
  const LRESULT sent = SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                                           10000, &result);
  std::printf("%s %llu\n", sent != 0 ? "answered" : "failed", static_cast<unsigned long long>(result));
  return 0;
}

int spawn_with_surrogate(const wchar_t* program) {
  std::wstring line = std::wstring(L"\"") + program + L"\" a";
  line.push_back(static_cast<wchar_t>(0xD83C));
  line += L"b";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "window_tool: CreateProcessW failed (error %lu)\n", GetLastError());
    return not_found;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

}  // namespace

std::string utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

void print_texts_of(HWND window) {
  wchar_t class_name[256] = L"";
  GetClassNameW(window, class_name, 256);
  const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
  std::string line = utf8(class_name) + "\t";
  for (char c : utf8(text)) {
    if (c == '\n') line += "\\n";
    else if (c != '\r') line += c;
  }
  std::printf("%s\n", line.c_str());
}

BOOL CALLBACK print_child_texts(HWND window, LPARAM) {
  print_texts_of(window);
  return TRUE;
}

int print_texts(const wchar_t* title) {
  HWND window = find_top_level(title);
  if (window == nullptr) return not_found;
  print_texts_of(window);
  EnumChildWindows(window, print_child_texts, 0);
  std::fflush(stdout);
  return 0;
}

// The window's own text, read without sending it a message (a busy window need not answer).
std::wstring window_text(HWND window) {
  std::vector<wchar_t> text(4096, L'\0');
  const int length = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  return std::wstring(text.data(), static_cast<std::size_t>(length > 0 ? length : 0));
}

struct DialogSearch {
  std::wstring title;
  const wchar_t* having = nullptr;  // or nullptr: any window of that title
  HWND found = nullptr;
};

BOOL CALLBACK collect_child(HWND window, LPARAM parameter) {
  reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
  return TRUE;
}

HWND child_with_text(HWND window, const wchar_t* text) {
  std::vector<HWND> children;
  EnumChildWindows(window, collect_child, reinterpret_cast<LPARAM>(&children));
  for (HWND child : children) {
    if (IsWindowVisible(child) && window_text(child) == text) return child;
  }
  return nullptr;
}

BOOL CALLBACK find_dialog(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<DialogSearch*>(parameter);
  std::wstring title = window_text(window);
  while (!title.empty() && title.back() == L' ') title.pop_back();
  if (IsWindowVisible(window) && title == search->title &&
      (search->having == nullptr || child_with_text(window, search->having) != nullptr)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

int dialog(int argc, wchar_t** argv) {
  DialogSearch search{argv[2]};
  const wchar_t* press = nullptr;
  for (int i = 4; i + 1 < argc; i += 2) {
    if (std::wcscmp(argv[i], L"--having") == 0) {
      search.having = argv[i + 1];
    } else if (std::wcscmp(argv[i], L"--press") == 0) {
      press = argv[i + 1];
    } else {
      return usage();
    }
  }
  const DWORD timeout = static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10));
  const DWORD start = GetTickCount();
  while (EnumWindows(find_dialog, reinterpret_cast<LPARAM>(&search)), search.found == nullptr) {
    if (GetTickCount() - start > timeout) {
      std::fwprintf(stderr, L"window_tool: no window titled %ls\n", argv[2]);
      return not_found;
    }
    Sleep(50);
  }
  // The dialog fills in its controls right after it is shown.
  Sleep(300);
  print_texts_of(search.found);
  EnumChildWindows(search.found, print_child_texts, 0);
  std::fflush(stdout);
  if (press == nullptr) return 0;
  HWND button = child_with_text(search.found, press);
  if (button == nullptr) {
    std::fwprintf(stderr, L"window_tool: no button %ls\n", press);
    return not_found;
  }
  PostMessageW(button, BM_CLICK, 0, 0);
  return 0;
}

long long unix_time_us() {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  const ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return static_cast<long long>(ticks / 10) - 11644473600000000LL;  // from 1601 to 1970
}

int end_session(const wchar_t* class_name, const wchar_t* title, bool cancelled) {
  HWND window = FindWindowW(class_name, title);
  if (window == nullptr) return not_found;
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 10000, &answer);
  // Windows tells every window that agreed whether the session ends after all.
  const WPARAM ending = answer != FALSE && !cancelled ? TRUE : FALSE;
  if (answer != FALSE) SendMessageTimeoutW(window, WM_ENDSESSION, ending, 0, SMTO_NORMAL, 30000, nullptr);
  std::printf("{\"query_answer\":%llu,\"ended_at_us\":%lld,\"window_after\":%s}\n",
              static_cast<unsigned long long>(answer), unix_time_us(), IsWindow(window) ? "true" : "false");
  return 0;
}

int print_owner(const wchar_t* title, const wchar_t* having, bool close) {
  DialogSearch search{title, having};
  EnumWindows(find_dialog, reinterpret_cast<LPARAM>(&search));
  if (search.found == nullptr) {
    std::fwprintf(stderr, L"window_tool: no window titled %ls with %ls\n", title, having);
    return not_found;
  }
  HWND owner = GetWindow(search.found, GW_OWNER);
  std::printf("%s\t%s\n", owner != nullptr ? utf8(window_text(owner)).c_str() : "",
              owner != nullptr && IsWindowEnabled(owner) ? "enabled" : "disabled");
  if (close && owner != nullptr) PostMessageW(owner, WM_CLOSE, 0, 0);
  return 0;
}

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return usage();
  const std::wstring command = argv[1];
  if (command == L"state" && argc == 3) return print_state(argv[2]);
  if (command == L"show" && argc == 4) return show(argv[2], argv[3]);
  if (command == L"show-by-position" && argc == 3) return show_by_position(argv[2]);
  if (command == L"activate" && argc == 3) return activate(argv[2]);
  if (command == L"cover" && argc == 2) return cover();
  if (command == L"hold-lock" && argc == 3) return hold_lock(argv[2]);
  if (command == L"copydata" && argc == 6) return copydata(argv[2], argv[3], argv[4], argv[5]);
  if (command == L"spawn-with-surrogate" && argc == 3) return spawn_with_surrogate(argv[2]);
  if (command == L"endsession" && argc == 4) return end_session(argv[2], argv[3], false);
  if (command == L"endsession" && argc == 5 && std::wcscmp(argv[4], L"--cancelled") == 0) {
    return end_session(argv[2], argv[3], true);
  }
  if (command == L"exit" && argc == 2) return 0;
  if (command == L"texts" && argc == 3) return print_texts(argv[2]);
  if (command == L"dialog" && argc >= 4 && argc % 2 == 0) return dialog(argc, argv);
  if (command == L"owner" && argc == 4) return print_owner(argv[2], argv[3], false);
  if (command == L"owner" && argc == 5 && std::wcscmp(argv[4], L"--close") == 0) return print_owner(argv[2], argv[3], true);
  return usage();
}
