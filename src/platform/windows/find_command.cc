#include "platform/windows/find_command.h"

#include <vector>

#include "platform/windows/paths.h"
#include "platform/windows/wide_text.h"

namespace {

// An environment variable of this process; empty when it is unset or empty.
std::wstring ReadVariable(const wchar_t* name) {
  return ReadGrowing([name](wchar_t* b, DWORD n) { return GetEnvironmentVariableW(name, b, n); });
}

// The folders any program of the user writes to without elevation.
std::vector<std::wstring> ProfileFolders() {
  std::vector<std::wstring> folders;
  for (const wchar_t* name : {L"USERPROFILE", L"LOCALAPPDATA", L"APPDATA"}) {
    const std::wstring folder = ReadVariable(name);
    if (IsAbsolutePath(folder)) folders.push_back(folder);
  }
  return folders;
}

std::wstring Lower(std::wstring text) {
  if (!text.empty()) CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

// Never the working folder, as Windows does with NoDefaultCurrentDirectoryInExePath: run
// elevated from a download folder, a script planted there must not run in an installer's place.
// Nor a folder of PATH inside the user's profile (every Windows 10 user's PATH holds
// %LOCALAPPDATA%\Microsoft\WindowsApps): the elevated tool would run what any program of the
// user put there; those go to *skipped.
DWORD ListSearchFolders(std::vector<std::wstring>* folders, std::vector<std::wstring>* skipped) {
  const std::wstring exe = ReadGrowing([](wchar_t* b, DWORD n) { return GetModuleFileNameW(nullptr, b, n); });
  const std::size_t slash = exe.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return exe.empty() ? GetLastError() : ERROR_BAD_PATHNAME;
  folders->push_back(exe.substr(0, slash));
  folders->push_back(SystemFolder());
  folders->push_back(ReadGrowing([](wchar_t* b, DWORD n) { return GetWindowsDirectoryW(b, n); }));
  const std::vector<std::wstring> profiles = ProfileFolders();
  for (const std::wstring& folder : SplitSearchPath(ReadVariable(L"PATH"))) {
    if (!IsAbsolutePath(folder)) continue;
    (InsideAny(folder, profiles) ? skipped : folders)->push_back(folder);
  }
  return 0;
}

}  // namespace

bool InsideAny(const std::wstring& folder, const std::vector<std::wstring>& profiles) {
  auto trimmed = [](std::wstring path) {
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return Lower(path);
  };
  const std::wstring candidate = trimmed(folder);
  for (const std::wstring& profile : profiles) {
    const std::wstring root = trimmed(profile);
    if (root.empty()) continue;
    if (candidate == root) return true;
    if (candidate.size() > root.size() && candidate.compare(0, root.size(), root) == 0 &&
        (candidate[root.size()] == L'\\' || candidate[root.size()] == L'/')) {
      return true;
    }
  }
  return false;
}

// Where it looked, for a technician who would otherwise search the working folder.
FoundCommand FindCommand(const std::wstring& name) {
  FoundCommand found;
  std::vector<std::wstring> folders, skipped;
  found.error = ListSearchFolders(&folders, &skipped);
  if (found.error != 0) return found;
  for (const std::wstring& folder : folders) {
    if (!folder.empty() && IsFile(JoinPath(folder, name))) {
      found.path = JoinPath(folder, name);
      return found;
    }
  }
  found.error = ERROR_FILE_NOT_FOUND;
  std::string& notFound = found.notFound;
  notFound = "not in " + Narrow(folders[0]) + " (the tool's folder), " + Narrow(folders[1]) + ", " +
             Narrow(folders[2]) + " or a folder of PATH; the working folder is never searched";
  for (const std::wstring& folder : skipped) {
    if (IsFile(JoinPath(folder, name))) {
      notFound +=
          "; " + Narrow(folder) + " holds one, but a folder of PATH inside the user's profile is never searched";
      break;
    }
  }
  return found;
}
