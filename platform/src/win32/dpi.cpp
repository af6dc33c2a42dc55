// The DPI functions of newer Windows versions are looked up at run time, so the program still starts on
// systems that lack them and falls back to the older calls there.
#include "dpi.hpp"

#include <cmath>

namespace platform::win32 {
namespace {

// Gives null when the module cannot be loaded or lacks the export, so callers test the result
// before calling. A module loaded here is not released, which keeps the pointers that callers hold
// in statics valid. The cast is unchecked: the alias passed as Function has to match the export's
// real signature.
template <class Function>
Function lookup(const wchar_t* module_name, const char* name) {
  HMODULE module = GetModuleHandleW(module_name);
  if (module == nullptr) module = LoadLibraryW(module_name);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

using SetProcessDpiAwarenessContextFn = BOOL(WINAPI*)(HANDLE);
using SetProcessDpiAwarenessFn = HRESULT(WINAPI*)(int);
using SetProcessDpiAwareFn = BOOL(WINAPI*)();
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using GetDpiForSystemFn = UINT(WINAPI*)();
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
using SetThreadDpiAwarenessContextFn = HANDLE(WINAPI*)(HANDLE);

// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 and _PER_MONITOR_AWARE, and PROCESS_PER_MONITOR_DPI_AWARE.
const HANDLE per_monitor_aware_v2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
const HANDLE per_monitor_aware_v1 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3));
const HANDLE system_aware = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-2));  // DPI_AWARENESS_CONTEXT_SYSTEM_AWARE
constexpr int process_per_monitor_dpi_aware = 2;

}  // namespace

// Tries the newest call first and stops at the first success; a missing function or a refused
// setting falls through to the next older one.
void enable_per_monitor_dpi_awareness() {
  if (const auto set_context = lookup<SetProcessDpiAwarenessContextFn>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
    if (set_context(per_monitor_aware_v2) || set_context(per_monitor_aware_v1)) return;
  }
  if (const auto set_awareness = lookup<SetProcessDpiAwarenessFn>(L"shcore.dll", "SetProcessDpiAwareness")) {
    if (SUCCEEDED(set_awareness(process_per_monitor_dpi_aware))) return;
  }
  // Last resort, giving system-wide rather than per-monitor awareness; with nothing left to try,
  // its result is dropped.
  if (const auto set_aware = lookup<SetProcessDpiAwareFn>(L"user32.dll", "SetProcessDPIAware")) (void)set_aware();
}

UINT dpi_for_window(HWND window) {
  static const auto get_dpi = lookup<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
  if (get_dpi != nullptr) {
    // Zero is GetDpiForWindow's answer for an invalid window; the device context is asked instead.
    if (const UINT dpi = get_dpi(window); dpi != 0) return dpi;
  }
  HDC dc = GetDC(window);
  if (dc == nullptr) return default_dpi;
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(window, dc);
  return dpi > 0 ? static_cast<UINT>(dpi) : default_dpi;
}

int system_metric_at_system_dpi(int index) {
  static const auto for_dpi = lookup<GetSystemMetricsForDpiFn>(L"user32.dll", "GetSystemMetricsForDpi");
  static const auto system_dpi = lookup<GetDpiForSystemFn>(L"user32.dll", "GetDpiForSystem");
  static const auto set_thread_awareness =
      lookup<SetThreadDpiAwarenessContextFn>(L"user32.dll", "SetThreadDpiAwarenessContext");
  // Both functions are needed, as the system DPI feeds the metric call.
  if (for_dpi == nullptr || system_dpi == nullptr) return GetSystemMetrics(index);
  // A thread that is not DPI aware is told 96 whatever the system's DPI: ask as a system-aware thread.
  const HANDLE previous = set_thread_awareness != nullptr ? set_thread_awareness(system_aware) : nullptr;
  // Has to run between the awareness switch and its restoration, since the answer depends on the
  // thread's awareness.
  const UINT dpi = system_dpi();
  // Null means that no switch took place, so there is nothing to restore.
  if (previous != nullptr) set_thread_awareness(previous);
  return for_dpi(index, dpi);
}

// Halves round away from zero: 1 logical pixel at 144 DPI is 1.5 and becomes 2, and -1 becomes -2.
int to_physical(double logical, UINT dpi) {
  return static_cast<int>(std::lround(logical * static_cast<double>(dpi) / static_cast<double>(default_dpi)));
}

SIZE window_size_for_client(int client_width, int client_height, DWORD style, DWORD ex_style, UINT dpi) {
  static const auto adjust_for_dpi = lookup<AdjustWindowRectExForDpiFn>(L"user32.dll", "AdjustWindowRectExForDpi");
  RECT rect{0, 0, client_width, client_height};
  // FALSE says the window has no menu bar. The older call takes no DPI, so `dpi` has no effect on
  // that path.
  const bool adjusted = adjust_for_dpi != nullptr ? adjust_for_dpi(&rect, style, FALSE, ex_style, dpi) != FALSE
                                                  : AdjustWindowRectEx(&rect, style, FALSE, ex_style) != FALSE;
  // On failure the result is the bare client size, without a frame.
  if (!adjusted) rect = RECT{0, 0, client_width, client_height};
  // The adjusted left and top usually turn negative, so the size is a difference: left -8 and
  // right 808 give 816 for an 800-pixel client.
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace platform::win32
