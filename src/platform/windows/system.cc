/*
 * Binds system calls at run time and reads the window station's flags to tell whether its desktop
 * is visible.
 */
#include "platform/windows/system.h"

FARPROC FindSystemCall(const wchar_t* dll, const char* name) {
  HMODULE module = GetModuleHandleW(dll);
  if (module == nullptr) module = LoadLibraryW(dll);
  return module != nullptr ? GetProcAddress(module, name) : nullptr;
}

bool DesktopVisible() {
  USEROBJECTFLAGS flags;
  ZeroMemory(&flags, sizeof flags);
  HWINSTA station = GetProcessWindowStation();
  // Where the station cannot be asked, the desktop counts as visible.
  if (!station || !GetUserObjectInformationA(station, UOI_FLAGS, &flags, sizeof flags, nullptr)) return true;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}
