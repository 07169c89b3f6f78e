#include "platform/windows/installer_environment.h"

#include <vector>

#include "platform/windows/paths.h"
#include "platform/windows/wide_text.h"

namespace {

constexpr wchar_t kMachineEnvironment[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr wchar_t kProfileList[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
constexpr wchar_t kCurrentVersion[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// Variables that name the system's places or decide which file a bare name is: the installer
// gets the machine's value, where the system keeps it (HKLM, which only administrators change).
// A 32-bit tool reads the 32-bit view, so ProgramFiles is what Windows gives a 32-bit process.
const struct {
  const wchar_t* name;
  const wchar_t* key;
  const wchar_t* value;
} kSystemValues[] = {
    {L"ProgramFiles", kCurrentVersion, L"ProgramFilesDir"},
    {L"ProgramFiles(x86)", kCurrentVersion, L"ProgramFilesDir (x86)"},
    {L"ProgramW6432", kCurrentVersion, L"ProgramW6432Dir"},
    {L"CommonProgramFiles", kCurrentVersion, L"CommonFilesDir"},
    {L"CommonProgramFiles(x86)", kCurrentVersion, L"CommonFilesDir (x86)"},
    {L"CommonProgramW6432", kCurrentVersion, L"CommonW6432Dir"},
    {L"ProgramData", kProfileList, L"ProgramData"},
    {L"ALLUSERSPROFILE", kProfileList, L"ProgramData"},
    {L"PATHEXT", kMachineEnvironment, L"PATHEXT"},
    {L"TEMP", kMachineEnvironment, L"TEMP"},
    {L"TMP", kMachineEnvironment, L"TMP"},
    // Written in ProgramFiles' terms: after it.
    {L"PSModulePath", kMachineEnvironment, L"PSModulePath"},
};

// The places the tool computes itself, from the system's own calls.
constexpr const wchar_t* kComputed[] = {L"SystemRoot", L"windir", L"SystemDrive", L"ComSpec"};

// Never handed on: a compatibility layer that drops the installer's elevation (RunAsInvoker),
// options that change what dir and copy print or ask, and the names cmd computes itself
// (a user's ERRORLEVEL=0 would make every failed step read as success).
constexpr const wchar_t* kLeftOut[] = {L"__COMPAT_LAYER", L"DIRCMD", L"COPYCMD", L"CD", L"ERRORLEVEL",
                                       L"CMDCMDLINE", L"CMDEXTVERSION", L"DATE", L"TIME", L"RANDOM",
                                       L"HIGHESTNUMANODENUMBER"};

bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

const std::wstring* Find(const Variables& variables, const std::wstring& name) {
  for (const auto& variable : variables) {
    if (SameName(variable.first, name)) return &variable.second;
  }
  return nullptr;
}

// A string value (REG_SZ or REG_EXPAND_SZ) of HKLM\key, as stored; empty where there is none.
std::wstring ReadMachineValue(const wchar_t* key, const wchar_t* value) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return std::wstring();
  std::vector<wchar_t> buffer(MAX_PATH);
  DWORD type = 0, size = 0;
  LONG result;
  do {
    size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    result = RegQueryValueExW(opened, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
    if (result == ERROR_MORE_DATA) buffer.resize(size / sizeof(wchar_t) + 1);
  } while (result == ERROR_MORE_DATA);
  RegCloseKey(opened);
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::wstring();
  std::wstring text(buffer.data(), size / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

}  // namespace

Variables ReadSystemValues() {
  Variables values;
  const std::wstring windows = ReadGrowing([](wchar_t* b, DWORD n) { return GetSystemWindowsDirectoryW(b, n); });
  if (!windows.empty()) {
    values.emplace_back(L"SystemRoot", windows);
    values.emplace_back(L"windir", windows);
    if (windows.size() >= 2 && windows[1] == L':') values.emplace_back(L"SystemDrive", windows.substr(0, 2));
  }
  values.emplace_back(L"ComSpec", JoinPath(SystemFolder(), L"cmd.exe"));
  for (const auto& row : kSystemValues) {
    const std::wstring value = ReadMachineValue(row.key, row.value);
    if (!value.empty()) values.emplace_back(row.name, value);
  }
  return values;
}

bool ExpandWith(const std::wstring& value, const Variables& known, std::wstring* expanded) {
  expanded->clear();
  for (std::size_t at = 0; at < value.size();) {
    const std::size_t open = value.find(L'%', at);
    const std::size_t close = open == std::wstring::npos ? open : value.find(L'%', open + 1);
    if (close == std::wstring::npos) {
      expanded->append(value, at, std::wstring::npos);
      break;
    }
    expanded->append(value, at, open - at);
    const std::wstring* found = Find(known, value.substr(open + 1, close - open - 1));
    if (found == nullptr) return false;
    *expanded += *found;
    at = close + 1;
  }
  return true;
}

InstallerVariables ChooseInstallerVariables(const Variables& system) {
  InstallerVariables chosen;
  // The computed places first: the machine's texts are written in their terms.
  Variables known;
  for (const wchar_t* name : kComputed) {
    const std::wstring* value = Find(system, name);
    if (value != nullptr) {
      known.emplace_back(name, *value);
    } else {
      chosen.leftOut.emplace_back(name);
    }
  }
  // Each row may be written in the terms of the places and rows before it.
  for (const auto& row : kSystemValues) {
    const std::wstring* value = Find(system, row.name);
    std::wstring expanded;
    if (value != nullptr && ExpandWith(*value, known, &expanded)) {
      known.emplace_back(row.name, expanded);
    } else {
      chosen.leftOut.emplace_back(row.name);
    }
  }
  chosen.set = known;
  for (const wchar_t* name : kLeftOut) chosen.leftOut.emplace_back(name);
  return chosen;
}

std::wstring InstallerSearchPath(const std::wstring& systemFolder, const std::wstring& windowsFolder,
                                 const std::vector<std::wstring>& entries,
                                 const std::function<std::wstring(const std::wstring&)>& trusted) {
  std::vector<std::wstring> kept;
  auto keep = [&](const std::wstring& folder) {
    if (folder.empty()) return;
    for (const std::wstring& k : kept) {
      if (SameName(k, folder)) return;
    }
    kept.push_back(folder);
  };
  keep(systemFolder);
  keep(windowsFolder);
  for (const std::wstring& entry : entries) {
    if (IsAbsolutePath(entry)) keep(trusted(entry));
  }
  std::wstring path;
  for (const std::wstring& folder : kept) {
    if (!path.empty()) path += L';';
    path += folder.find(L';') == std::wstring::npos ? folder : L"\"" + folder + L"\"";
  }
  return path;
}
