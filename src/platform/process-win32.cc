#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/interrupts-win32.h"
#include "platform/paths-win32.h"
#include "platform/process.h"

static_assert(sizeof(void*) != 4 || sizeof(STARTUPINFOW) == 68, "STARTUPINFOW is 68 bytes on Win32");

struct Process {
  PROCESS_INFORMATION info;
};

namespace {

// The child's environment variable that carries a batch script's path to the interpreter.
constexpr wchar_t kScriptVariable[] = L"USBOFFER_SCRIPT";

// Calls `get(buffer, size)`, a wide Win32 call that returns the length it wrote or the size it
// needs, with a buffer that grows until the whole text fits. Empty on failure, with the
// call's own error in GetLastError().
template <typename Get>
std::wstring Grown(Get get) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = get(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::wstring();
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(buffer.size() * 2 > length + 1 ? buffer.size() * 2 : length + 1);
  }
}

// The table's names are ANSI text; every path is handled wide, so that a folder named in any
// script, or longer than MAX_PATH, is the folder the file calls see.
std::wstring Widen(const char* text) {
  const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], size);
  wide.resize(static_cast<std::size_t>(size - 1));
  return wide;
}

bool IsAbsolute(const std::wstring& path) {
  const bool drive = path.size() > 2 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
  return drive || (path.size() > 1 && path[0] == L'\\' && path[1] == L'\\');
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  const wchar_t last = folder.empty() ? L'\\' : folder.back();
  return last == L'\\' || last == L'/' ? folder + name : folder + L"\\" + name;
}

// File calls take a path beyond MAX_PATH only with the \\?\ prefix, and that only on a full
// path with backslashes.
std::wstring Extended(const std::wstring& path) {
  if (path.size() < MAX_PATH - 12 || path.compare(0, 4, L"\\\\?\\") == 0) return path;
  const std::wstring full = Grown([&](wchar_t* b, DWORD n) { return GetFullPathNameW(path.c_str(), n, b, nullptr); });
  if (full.empty()) return path;
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The interpreter runs no script whose path reaches MAX_PATH; the same file's short (8.3) path
// is shorter, where the volume keeps short names. 0 with the path to hand over, or
// ERROR_FILENAME_EXCED_RANGE: the interpreter would start and refuse it, and nobody be told.
DWORD ForInterpreter(const std::wstring& path, std::wstring* handed) {
  *handed = path;
  if (path.size() < MAX_PATH) return 0;
  const std::wstring shorter = WithoutExtendedPrefix(
      Grown([&](wchar_t* b, DWORD n) { return GetShortPathNameW(Extended(path).c_str(), b, n); }));
  if (shorter.empty() || shorter.size() >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  *handed = shorter;
  return 0;
}

// A file, or a link to one; a link whose target is missing is no script, as a folder is not.
bool IsFile(const std::wstring& path) {
  const std::wstring extended = Extended(path);
  const DWORD attributes = GetFileAttributesW(extended.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
  const HANDLE file =
      CreateFileW(extended.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  const bool isFile =
      GetFileInformationByHandle(file, &information) && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  CloseHandle(file);
  return isFile;
}

std::wstring SystemFolder() {
  return Grown([](wchar_t* b, DWORD n) { return GetSystemDirectoryW(b, n); });
}

// The folders a bare command name is looked up in: the exe's folder, the system folder, the
// Windows folder, then the absolute folders of PATH. Never the working folder, as Windows does
// with NoDefaultCurrentDirectoryInExePath: run elevated from a download folder, a script
// planted there must not run in an installer's place. 0, or the error that kept the exe's
// own folder from being read: then nothing runs rather than a script from another folder.
DWORD SearchFolders(std::vector<std::wstring>* folders) {
  const std::wstring exe = Grown([](wchar_t* b, DWORD n) { return GetModuleFileNameW(nullptr, b, n); });
  const std::size_t slash = exe.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return exe.empty() ? GetLastError() : ERROR_BAD_PATHNAME;
  folders->push_back(exe.substr(0, slash));
  folders->push_back(SystemFolder());
  folders->push_back(Grown([](wchar_t* b, DWORD n) { return GetWindowsDirectoryW(b, n); }));
  const std::wstring path = Grown([](wchar_t* b, DWORD n) { return GetEnvironmentVariableW(L"PATH", b, n); });
  for (const std::wstring& folder : SplitSearchPath(path)) {
    if (IsAbsolute(folder)) folders->push_back(folder);
  }
  return 0;
}

bool IsBatchScript(const std::wstring& path) {
  const std::size_t dot = path.find_last_of(L'.');
  if (dot == std::wstring::npos || path.find_first_of(L"\\/", dot) != std::wstring::npos) return false;
  const std::wstring extension = path.substr(dot);
  return lstrcmpiW(extension.c_str(), L".bat") == 0 || lstrcmpiW(extension.c_str(), L".cmd") == 0;
}

// The command interpreter by its full path, so that no cmd.exe in the working folder runs; a
// ComSpec that names no file must not be blamed on the script.
std::wstring CommandInterpreter() {
  const std::wstring comspec = Grown([](wchar_t* b, DWORD n) { return GetEnvironmentVariableW(L"ComSpec", b, n); });
  if (IsAbsolute(comspec) && IsFile(comspec)) return comspec;
  return Join(SystemFolder(), L"cmd.exe");
}

// Sets a variable of this process for as long as it lives, then puts back what was there.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
    SetLastError(0);
    old_ = Grown([name](wchar_t* b, DWORD n) { return GetEnvironmentVariableW(name, b, n); });
    had_ = !old_.empty() || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    SetEnvironmentVariableW(name_, value.c_str());
  }
  ~ScopedVariable() { SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const wchar_t* name_;
  std::wstring old_;
  bool had_;
};

// The tool's standard handles, duplicated as inheritable for the installer, so that it writes
// where the tool's output goes (a file, a pipe), and inherits nothing else: an absent or
// invalid handle (no console, a closed stream) is left out, never passed as garbage.
class InheritedStandardHandles {
 public:
  InheritedStandardHandles() {
    const DWORD ids[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int i = 0; i < 3; ++i) {
      const HANDLE own = GetStdHandle(ids[i]);
      HANDLE copy = nullptr;
      if (own != nullptr && own != INVALID_HANDLE_VALUE &&
          DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
        handles_[i] = copy;
        list_.push_back(copy);
      }
    }
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    attributes_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    ready_ = !list_.empty() && size > 0 && InitializeProcThreadAttributeList(attributes_, 1, 0, &size) &&
             UpdateProcThreadAttribute(attributes_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, list_.data(),
                                       list_.size() * sizeof(HANDLE), nullptr, nullptr);
  }
  ~InheritedStandardHandles() {
    if (ready_) DeleteProcThreadAttributeList(attributes_);
    for (const HANDLE handle : list_) CloseHandle(handle);
  }
  InheritedStandardHandles(const InheritedStandardHandles&) = delete;
  InheritedStandardHandles& operator=(const InheritedStandardHandles&) = delete;

  // Fills `startup` for CreateProcessW as an extended record; false when the list could not
  // be made (no handle to pass, or a system without it), and then nothing is to be inherited.
  bool Fill(STARTUPINFOEXW* startup) const {
    if (!ready_) return false;
    startup->StartupInfo.cb = sizeof *startup;
    startup->StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
    startup->StartupInfo.hStdInput = handles_[0];
    startup->StartupInfo.hStdOutput = handles_[1];
    startup->StartupInfo.hStdError = handles_[2];
    startup->lpAttributeList = attributes_;
    return true;
  }

 private:
  HANDLE handles_[3] = {nullptr, nullptr, nullptr};
  std::vector<HANDLE> list_;
  std::vector<char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST attributes_ = nullptr;
  bool ready_ = false;
};

}  // namespace

void PrepareProcess() {
  // DLLs loaded late by name (for the themed dialog, for the Setup API) would be looked for in
  // the exe's folder first, where a download folder lets anyone plant one: the system folder
  // only. Looked up, so that the exe still starts on a Windows 7 without the call.
  using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);
  const FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
  const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesCall>(reinterpret_cast<void*>(found));
  if (setDefault == nullptr || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryW(L"");
  // A write to a closed pipe only fails on Windows: nothing to do for broken pipes.
}

Process* StartProcess(const char* commandLine, int* error, std::string* detail) {
  detail->clear();
  std::vector<std::wstring> folders;
  const DWORD unreadable = SearchFolders(&folders);
  if (unreadable != 0) {
    *error = static_cast<int>(unreadable);
    return nullptr;
  }
  const std::wstring name = Widen(commandLine);
  std::wstring path;
  for (const std::wstring& folder : folders) {
    if (!folder.empty() && IsFile(Join(folder, name))) {
      path = Join(folder, name);
      break;
    }
  }
  if (path.empty()) {
    *error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  // A batch script runs in the interpreter, told exactly which file to run: given the bare
  // name, it would look it up again in the working folder. The interpreter expands %NAME% in
  // its command line, quoted or not, but only once: the path, which may hold a '%', reaches it
  // as the value of a variable. "/c" takes the outer quotes off. The user's registry settings
  // do not change how it runs an installer: no AutoRun commands (/d), the extensions %~dp0
  // needs (/e:on), and no delayed expansion to eat a '!' in the path (/v:off).
  std::wstring application = path, line = L"\"" + path + L"\"";
  std::optional<ScopedVariable> script;
  if (IsBatchScript(path)) {
    std::wstring handed;
    const DWORD refused = ForInterpreter(path, &handed);
    if (refused != 0) {
      *error = static_cast<int>(refused);
      return nullptr;
    }
    application = CommandInterpreter();
    line = std::wstring(L"cmd.exe /d /e:on /v:off /c \"\"%") + kScriptVariable + L"%\"\"";
    script.emplace(kScriptVariable, handed);
  }
  // The commands the installer runs by bare name are not taken from the caller's working
  // folder, which stays its own: Windows' interpreter skips it with this set.
  const ScopedVariable noWorkingFolder(L"NoDefaultCurrentDirectoryInExePath", L"1");
  STARTUPINFOEXW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.StartupInfo.cb = sizeof startup.StartupInfo;
  const InheritedStandardHandles standard;
  DWORD flags = 0;
  BOOL inherit = FALSE;
  if (standard.Fill(&startup)) {
    flags |= EXTENDED_STARTUPINFO_PRESENT;
    inherit = TRUE;
  }
  PROCESS_INFORMATION info;
  ZeroMemory(&info, sizeof info);
  HoldInterruptsForInstaller();
  // CreateProcessW may write into the command line. Windows 7 takes no console handle in the
  // list: there the installer shares the console as before, inheriting nothing.
  const std::wstring original = line;
  BOOL started = CreateProcessW(application.c_str(), &line[0], nullptr, nullptr, inherit, flags, nullptr, nullptr,
                                &startup.StartupInfo, &info);
  if (!started && inherit && GetLastError() == ERROR_INVALID_PARAMETER) {
    STARTUPINFOW plain;
    ZeroMemory(&plain, sizeof plain);
    plain.cb = sizeof plain;
    line = original;
    started =
        CreateProcessW(application.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &plain, &info);
  }
  if (!started) {
    *error = static_cast<int>(GetLastError());
    ReleaseInterrupts();  // no installer: Ctrl+C ends the tool again
    return nullptr;
  }
  return new Process{info};
}

// The hold ends at the next question, not here: a Ctrl+C pressed during the wait may reach the
// tool only after it returns (so it does under Wine), and would end the tool then.
void WaitForProcess(Process* process) { WaitForSingleObject(process->info.hProcess, INFINITE); }

void CloseProcess(Process* process) {
  CloseHandle(process->info.hProcess);
  CloseHandle(process->info.hThread);
  delete process;
}
