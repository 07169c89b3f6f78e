// The Win32 layer's process rules, run under Wine as the exe runs them. With no argument, the
// cases below; with "failed-wait", a wait that fails, whose caller must never go on.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/process-win32.h"

namespace {

int passed = 0, failed = 0;

void Expect(const char* name, bool ok, const std::string& details) {
  std::printf("%s: %s\n", ok ? "PASS" : "FAIL", name);
  if (!ok) std::printf("  %s\n", details.c_str());
  ++(ok ? passed : failed);
}

// This program again as a child that lives `milliseconds`.
PROCESS_INFORMATION StartSelf(const char* milliseconds) {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string line = std::string("\"") + exe + "\" sleep " + milliseconds;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  CreateProcessA(exe, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info);
  return info;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "sleep") == 0) {
    Sleep(static_cast<DWORD>(std::atoi(argv[2])));
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "failed-wait") == 0) {
    const PROCESS_INFORMATION child = StartSelf("5000");
    CloseHandle(child.hProcess);  // the handle the wait gets is no longer valid
    WaitUntilEnded(child.hProcess, "installGantryScanner.bat");
    std::printf("the wait returned\n");
    return 3;
  }

  const PROCESS_INFORMATION child = StartSelf("700");
  const DWORD begin = GetTickCount();
  WaitUntilEnded(child.hProcess, "installGantryScanner.bat");
  const DWORD waited = GetTickCount() - begin;
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(child.hProcess, &code);
  Expect("the wait returns once the process has ended", code == 0 && waited >= 600,
         "exit code " + std::to_string(code) + " after " + std::to_string(waited) + " ms");
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);

  std::printf("process rules: %d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
