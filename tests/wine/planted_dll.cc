// A DLL planted beside the exe under the name of one that Windows loads late: it leaves
// "<its own path>.loaded" behind when anything loads it, and does nothing else.
#include <windows.h>

#include <vector>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    std::vector<wchar_t> path(32768);
    const DWORD length = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size() - 8));
    if (length > 0) {
      lstrcpyW(path.data() + length, L".loaded");
      CloseHandle(CreateFileW(path.data(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
  }
  return TRUE;
}
