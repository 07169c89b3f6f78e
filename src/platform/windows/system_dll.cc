/*
 * Finds a DLL's call at run time, loading the DLL only when it is not loaded yet.
 */
#include "platform/windows/system_dll.h"

FARPROC FindSystemCall(const wchar_t* dll, const char* name) {
  HMODULE module = GetModuleHandleW(dll);
  if (module == nullptr) module = LoadLibraryW(dll);
  return module != nullptr ? GetProcAddress(module, name) : nullptr;
}
