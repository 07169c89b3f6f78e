#include <windows.h>

#include "platform/error_line.h"
#include "platform/startup.h"
#include "platform/windows/system.h"

void PrepareProcess() {
  // DLLs loaded late by name (for the themed dialog, for the Setup API) would be looked for in
  // the exe's folder first, where a download folder lets anyone plant one: the system folder
  // only. Looked up, so that the exe still starts on a Windows 7 without the call.
  const auto setDefault = FindSystemCall<BOOL(WINAPI*)(DWORD)>(L"kernel32.dll", "SetDefaultDllDirectories");
  if ((setDefault == nullptr || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) && !SetDllDirectoryW(L"")) {
    ReportFailure("keep the working folder out of the DLL search", static_cast<int>(GetLastError()),
                  "a DLL planted there may load");
  }
  // A write to a closed pipe only fails on Windows: nothing to do for broken pipes.
}
