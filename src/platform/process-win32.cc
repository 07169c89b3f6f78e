#include <windows.h>

#include <string>
#include <vector>

#include "platform/interrupts-win32.h"
#include "platform/process.h"

static_assert(sizeof(void*) != 4 || sizeof(STARTUPINFOA) == 68, "STARTUPINFOA is 68 bytes on Win32");

struct Process {
  PROCESS_INFORMATION info;
};

namespace {

// Calls `get(buffer, size)`, a Win32 call that returns the length it wrote or the size it
// needs, with a buffer that grows until the whole text fits. Empty on failure.
template <typename Get>
std::string Grown(Get get) {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = get(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2 > length + 1 ? buffer.size() * 2 : length + 1);
  }
}

std::string ExeFolder() {
  const std::string exe = Grown([](char* b, DWORD n) { return GetModuleFileNameA(nullptr, b, n); });
  const std::size_t slash = exe.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

std::string SystemFolder() {
  return Grown([](char* b, DWORD n) { return GetSystemDirectoryA(b, n); });
}

// The documented order for a command without a path, walked here so that the file found
// is the file run: the exe's folder, the working folder, the system folder, the Windows
// folder, then the folders of PATH.
std::string FindCommand(const char* name) {
  std::vector<std::string> folders = {
      ExeFolder(),
      Grown([](char* b, DWORD n) { return GetCurrentDirectoryA(n, b); }),
      SystemFolder(),
      Grown([](char* b, DWORD n) { return GetWindowsDirectoryA(b, n); }),
  };
  const std::string path = Grown([](char* b, DWORD n) { return GetEnvironmentVariableA("PATH", b, n); });
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) folders.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    const std::string found =
        Grown([&](char* b, DWORD n) { return SearchPathA(folder.c_str(), name, nullptr, n, b, nullptr); });
    if (!found.empty() && !(GetFileAttributesA(found.c_str()) & FILE_ATTRIBUTE_DIRECTORY)) return found;
  }
  return std::string();
}

bool IsBatchScript(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || path.find_first_of("\\/", dot) != std::string::npos) return false;
  const std::string extension = path.substr(dot);
  return lstrcmpiA(extension.c_str(), ".bat") == 0 || lstrcmpiA(extension.c_str(), ".cmd") == 0;
}

// The command interpreter by its full path, so that no cmd.exe in the working folder runs.
std::string CommandInterpreter() {
  const std::string comspec = Grown([](char* b, DWORD n) { return GetEnvironmentVariableA("ComSpec", b, n); });
  if (comspec.size() > 2 && comspec[1] == ':' && (comspec[2] == '\\' || comspec[2] == '/')) return comspec;
  return SystemFolder() + "\\cmd.exe";
}

}  // namespace

void IgnoreBrokenPipes() {}  // a write to a closed pipe only fails on Windows

Process* StartProcess(const char* commandLine, int* error) {
  const std::string path = FindCommand(commandLine);
  if (path.empty()) {
    *error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  // A batch script runs in the interpreter, told exactly which file to run: given the bare
  // name, it would look it up again in the working folder. "/c" takes the outer quotes off.
  std::string application = path, line = "\"" + path + "\"";
  if (IsBatchScript(path)) {
    application = CommandInterpreter();
    line = "cmd.exe /c \"\"" + path + "\"\"";
  }
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info;
  ZeroMemory(&info, sizeof info);
  HoldInterruptsForInstaller();
  // CreateProcessA may write into the command line.
  if (!CreateProcessA(application.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    *error = static_cast<int>(GetLastError());
    return nullptr;
  }
  return new Process{info};
}

void WaitForProcess(Process* process) { WaitForSingleObject(process->info.hProcess, INFINITE); }

void CloseProcess(Process* process) {
  CloseHandle(process->info.hProcess);
  CloseHandle(process->info.hThread);
  delete process;
}
