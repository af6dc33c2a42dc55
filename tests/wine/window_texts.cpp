// Reads what a dialog shows, for the Wine tests: the class and text of every child window of the
// first visible top-level window with a given title (trailing spaces aside), and optionally presses
// one of its buttons.
//
//   window_texts.exe TITLE TIMEOUT_MS [--having TEXT] [--press TEXT]
//     waits up to TIMEOUT_MS for a visible window titled TITLE (with a child whose text is the
//     --having TEXT), writes "class<TAB>text" per child to standard output in UTF-8 (line breaks as
//     \n, carriage returns left out), then clicks the
//     child whose text is the --press TEXT; exits 0, 1 when no such window appeared, 2 when the
//     button is not there, 3 on a usage error.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Search {
  const wchar_t* title;
  const wchar_t* having;  // or nullptr
  HWND found = nullptr;
};

// GetWindowTextW reads another process's window text without sending it a message (which
// GetWindowTextLengthW would do, and a busy window might not answer).
std::wstring text_of(HWND window) {
  std::vector<wchar_t> text(4096, L'\0');
  const int length = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  return std::wstring(text.data(), static_cast<std::size_t>(length > 0 ? length : 0));
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

BOOL CALLBACK collect_child(HWND window, LPARAM parameter) {
  reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
  return TRUE;
}

std::vector<HWND> children_of(HWND window) {
  std::vector<HWND> children;
  EnumChildWindows(window, collect_child, reinterpret_cast<LPARAM>(&children));
  return children;
}

HWND child_with_text(HWND window, const wchar_t* text) {
  for (HWND child : children_of(window)) {
    if (IsWindowVisible(child) && text_of(child) == text) return child;
  }
  return nullptr;
}

// A title without the spaces it may end in (NSIS's wizard pages append one to the caption).
std::wstring title_of(HWND window) {
  std::wstring title = text_of(window);
  while (!title.empty() && title.back() == L' ') title.pop_back();
  return title;
}

BOOL CALLBACK find_top_level(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  if (IsWindowVisible(window) && title_of(window) == search->title &&
      (search->having == nullptr || child_with_text(window, search->having) != nullptr)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::fwprintf(stderr, L"usage: window_texts.exe TITLE TIMEOUT_MS [--having TEXT] [--press TEXT]\n");
    return 3;
  }
  Search search{argv[1], nullptr};
  const wchar_t* press = nullptr;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::wcscmp(argv[i], L"--having") == 0) {
      search.having = argv[i + 1];
    } else if (std::wcscmp(argv[i], L"--press") == 0) {
      press = argv[i + 1];
    } else {
      std::fwprintf(stderr, L"window_texts.exe: unknown option %ls\n", argv[i]);
      return 3;
    }
  }
  const DWORD timeout = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10));
  const DWORD start = GetTickCount();
  while (EnumWindows(find_top_level, reinterpret_cast<LPARAM>(&search)), search.found == nullptr) {
    if (GetTickCount() - start > timeout) return 1;
    Sleep(50);
  }
  // The dialog fills in its controls right after it is shown.
  Sleep(300);
  for (HWND child : children_of(search.found)) {
    wchar_t class_name[256] = L"";
    GetClassNameW(child, class_name, 256);
    // One line per child: line breaks in a text are written as \n.
    std::string text = utf8(text_of(child));
    std::string escaped;
    for (const char c : text) {
      if (c == '\n') {
        escaped += "\\n";
      } else if (c != '\r') {
        escaped += c;
      }
    }
    std::printf("%s\t%s\n", utf8(class_name).c_str(), escaped.c_str());
  }
  std::fflush(stdout);
  if (press != nullptr) {
    HWND button = child_with_text(search.found, press);
    if (button == nullptr) return 2;
    PostMessageW(button, BM_CLICK, 0, 0);
  }
  return 0;
}
