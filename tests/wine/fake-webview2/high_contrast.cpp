/*
 * Makes the host program see high contrast as switched on. emulate_high_contrast_when_asked checks
 * the environment once and logs whether the patch took hold. patch_program_import rewrites the
 * program's import slots, after which system_parameters_in_high_contrast receives its calls and
 * answers the one query itself.
 */
#include "high_contrast.hpp"

#include <windows.h>

#include <cstring>

#include "call_log.hpp"

namespace fake_webview2 {
namespace {

BOOL WINAPI system_parameters_in_high_contrast(UINT action, UINT parameter, PVOID value, UINT update) {
  if (action == SPI_GETHIGHCONTRAST && value != nullptr) {
    auto* contrast = static_cast<HIGHCONTRASTW*>(value);
    // The caller has to set cbSize beforehand, as for the real call. Any other size gets FALSE and
    // the structure stays untouched.
    if (contrast->cbSize != sizeof(HIGHCONTRASTW)) return FALSE;
    contrast->dwFlags = HCF_HIGHCONTRASTON | HCF_AVAILABLE;
    contrast->lpszDefaultScheme = nullptr;
    return TRUE;
  }
  // Goes through this module's own import, which the patch leaves alone, so it reaches the real
  // function and does not come back here.
  return SystemParametersInfoW(action, parameter, value, update);
}

// Replaces the program's import of user32!SystemParametersInfoW; false when it imports none.
bool patch_program_import() {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return false;
  bool patched = false;
  for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); module->Name != 0;
       ++module) {
    if (_stricmp(reinterpret_cast<const char*>(base + module->Name), "user32.dll") != 0) continue;
    const DWORD names_at = module->OriginalFirstThunk != 0 ? module->OriginalFirstThunk : module->FirstThunk;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + names_at);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), "SystemParametersInfoW") != 0) continue;
      DWORD protection = 0;
      // A slot that cannot be made writable keeps its target. The search goes on after a hit as
      // well, and one rewritten slot is enough for true.
      if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection)) continue;
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(&system_parameters_in_high_contrast);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
      patched = true;
    }
  }
  return patched;
}

}  // namespace

void emulate_high_contrast_when_asked() {
  static bool done = false;
  if (done) return;
  // Set before the variable is read, so the first call decides for the whole process even when it
  // finds nothing to do.
  done = true;
  wchar_t value[4] = L"";
  // On success the return value is the length, so only the exact text 1 passes: 10 returns 2 and
  // an unset variable 0.
  if (GetEnvironmentVariableW(L"TALVENOR_FAKE_WEBVIEW2_HIGH_CONTRAST", value, 4) != 1 || value[0] != L'1') return;
  JsonObject line = observation("HighContrast");
  line.add("emulated", patch_program_import());
  write_line(line);
}

}  // namespace fake_webview2
