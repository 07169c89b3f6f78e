/*
 * Finds a command by its bare name in the first listed folder that holds it as a file. FindCommand
 * has ListSearchFolders build the ordered list, the program's own folder first, then tests each
 * with IsFile; an error while listing ends the search before any folder is tried.
 */
#include "platform/find_command-win32.h"

#include <vector>

#include "platform/paths-win32.h"
#include "platform/wide_text-win32.h"

namespace {

// Never the working folder, as Windows does with NoDefaultCurrentDirectoryInExePath: run
// elevated from a download folder, a script planted there must not run in an installer's place.
DWORD ListSearchFolders(std::vector<std::wstring>* folders) {
  const std::wstring exe = ReadGrowing([](wchar_t* b, DWORD n) { return GetModuleFileNameW(nullptr, b, n); });
  const std::size_t slash = exe.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return exe.empty() ? GetLastError() : ERROR_BAD_PATHNAME;
  folders->push_back(exe.substr(0, slash));
  folders->push_back(SystemFolder());
  folders->push_back(ReadGrowing([](wchar_t* b, DWORD n) { return GetWindowsDirectoryW(b, n); }));
  for (const std::wstring& folder : SplitSearchPath(ReadVariable(L"PATH"))) {
    // A relative entry would be resolved against the working folder, so it is dropped.
    if (IsAbsolutePath(folder)) folders->push_back(folder);
  }
  return 0;
}

}  // namespace

bool IsFile(const std::wstring& path) {
  const std::wstring extended = ExtendPath(path);
  const DWORD attributes = GetFileAttributesW(extended.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
  // The attributes above describe the link itself. Opening without FILE_FLAG_OPEN_REPARSE_POINT
  // follows it to its target, and backup semantics let a folder open too, so that the check below
  // can tell it from a file. A missing target fails to open.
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
  return ReadGrowing([](wchar_t* b, DWORD n) { return GetSystemDirectoryW(b, n); });
}

// `*path` is written only when 0 is returned.
DWORD FindCommand(const std::wstring& name, std::wstring* path) {
  std::vector<std::wstring> folders;
  const DWORD unreadable = ListSearchFolders(&folders);
  if (unreadable != 0) return unreadable;
  for (const std::wstring& folder : folders) {
    if (!folder.empty() && IsFile(JoinPath(folder, name))) {
      *path = JoinPath(folder, name);
      return 0;
    }
  }
  return ERROR_FILE_NOT_FOUND;
}
