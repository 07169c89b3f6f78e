#include "platform/windows/find_command.h"

#include <aclapi.h>

#include <optional>
#include <vector>

#include "platform/error_line.h"
#include "platform/windows/paths.h"
#include "platform/windows/system.h"
#include "platform/windows/wide_text.h"

namespace {

// An environment variable of this process; empty when it is unset or empty.
std::wstring ReadVariable(const wchar_t* name) {
  return ReadGrowing([name](wchar_t* b, DWORD n) { return GetEnvironmentVariableW(name, b, n); });
}

std::wstring Lower(std::wstring text) {
  if (!text.empty()) CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

// An open folder (or file), for asking what it really is; closed with the scope.
class OpenFolder {
 public:
  explicit OpenFolder(const std::wstring& path)
      : handle_(CreateFileW(ExtendPath(path).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr)),
        error_(handle_ == INVALID_HANDLE_VALUE ? GetLastError() : 0) {}
  ~OpenFolder() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

  HANDLE handle() const { return handle_; }
  DWORD error() const { return error_; }
  // The path the system resolved it to (links, junctions, mapped drives, short names), without
  // \\?\; empty where it cannot tell.
  std::wstring RealPath() const {
    if (handle_ == INVALID_HANDLE_VALUE) return std::wstring();
    return WithoutExtendedPrefix(
        ReadGrowing([this](wchar_t* b, DWORD n) { return GetFinalPathNameByHandleW(handle_, b, n, 0); }));
  }

 private:
  HANDLE handle_;
  DWORD error_;
};

// The user's profile folder by its real path, from the account: the environment is the user's
// to change. Empty where it cannot be told (then the permissions alone decide).
std::wstring ProfileFolder() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::wstring();
  // Looked up: userenv is loaded only when a search reaches PATH.
  const auto profileOf =
      FindSystemCall<BOOL(WINAPI*)(HANDLE, wchar_t*, DWORD*)>(L"userenv.dll", "GetUserProfileDirectoryW");
  std::wstring folder;
  if (profileOf != nullptr) {
    folder = ReadGrowing([&](wchar_t* b, DWORD n) -> DWORD {
      DWORD size = n;
      if (profileOf(token, b, &size)) return size > 0 ? size - 1 : 0;
      return GetLastError() == ERROR_INSUFFICIENT_BUFFER ? size : 0;
    });
  }
  CloseHandle(token);
  if (folder.empty()) return folder;
  const std::wstring real = OpenFolder(folder).RealPath();
  return real.empty() ? folder : real;
}

// The descriptor of the entry at a real path itself, a link never followed.
DWORD ReadDescriptorAt(const std::wstring& path, PSECURITY_DESCRIPTOR* sd) {
  // \\?\: the entry as named, a trailing space or dot kept, as the start will name it.
  const HANDLE entry =
      CreateFileW((L"\\\\?\\" + path).c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (entry == INVALID_HANDLE_VALUE) return GetLastError();
  const DWORD error = GetSecurityInfo(entry, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, nullptr, nullptr, sd);
  CloseHandle(entry);
  return error;
}

// A share's owner and permissions are what its server claims; a mapped drive is one too.
bool OnNetwork(const std::wstring& real) {
  if (IsNetworkPath(real)) return true;
  const std::wstring root = real.substr(0, 3);
  return real.size() > 2 && real[1] == L':' && GetDriveTypeW(root.c_str()) == DRIVE_REMOTE;
}

// The full path Windows makes of `path` as written (the working folder's drive, "." and ".."
// resolved, no link followed); the text itself where it cannot.
std::wstring FullPathAsWritten(const std::wstring& path) {
  const std::wstring full = ReadGrowing([&](wchar_t* b, DWORD n) { return GetFullPathNameW(path.c_str(), n, b, nullptr); });
  return full.empty() ? path : WithoutExtendedPrefix(full);
}

// Why the script (or, with `folderOnly`, the folder) at `candidate`, on PATH, may not run from
// there; empty when it may, and then *real is the path to use: the text judged is the text used.
// `profile` is read at the first one judged, and kept for the next.
std::string WhyPassedOver(const std::wstring& candidate, std::optional<std::wstring>* profile, std::wstring* real,
                          bool folderOnly, ReadDescriptor read = ReadDescriptorAt) {
  if (IsNetworkPath(candidate)) return "it is on a network share";
  if (HasTrimmedName(candidate)) return kTrimmedName;
  const OpenFolder open(candidate);
  if (open.handle() == INVALID_HANDLE_VALUE) {
    return "it could not be opened, " + ErrorWords(static_cast<int>(open.error()));
  }
  *real = open.RealPath();
  if (real->empty()) return "its real path could not be told, " + ErrorWords(static_cast<int>(GetLastError()));
  if (OnNetwork(*real)) return "it is on a network share";
  // Started by its plain text, a path whose real one keeps such a name would name another.
  if (HasTrimmedName(*real)) return kTrimmedName;
  if (!*profile) *profile = ProfileFolder();
  // As written and as resolved: a link in the profile is the user's to point elsewhere.
  const std::wstring written = FullPathAsWritten(candidate);
  auto folderOf = [&](const std::wstring& path) { return folderOnly ? path : path.substr(0, path.find_last_of(L'\\')); };
  if (!(*profile)->empty() && (InsideAny(folderOf(*real), {**profile}) || InsideAny(folderOf(written), {**profile}))) {
    return "it lies in the user's profile (" + ShownName(Narrow(**profile)) + ")";
  }
  return folderOnly ? WhyFolderNotTrusted(*real, read) : WhyNotTrusted(*real, read);
}

// The exe's own folder, the system folder and the Windows folder, in that order; *path gets
// PATH's absolute folders, judged by what they hold when a script is looked for there. Never
// the working folder, as Windows does with NoDefaultCurrentDirectoryInExePath: run elevated
// from a download folder, a script planted there must not run in an installer's place. Every
// Windows 10 user's PATH holds %LOCALAPPDATA%\Microsoft\WindowsApps. An exe path that is not
// absolute (as Wine gives one started from a share) would be taken from the working folder:
// that folder is left out, and *ownNotSearched says so.
DWORD ListSearchFolders(std::vector<std::wstring>* folders, std::vector<std::wstring>* path,
                        std::wstring* ownNotSearched) {
  const std::wstring exe = ReadGrowing([](wchar_t* b, DWORD n) { return GetModuleFileNameW(nullptr, b, n); });
  const std::size_t slash = exe.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return exe.empty() ? GetLastError() : ERROR_BAD_PATHNAME;
  const std::wstring own = exe.substr(0, slash);
  if (IsAbsolutePath(own + L"\\")) {
    folders->push_back(own);
  } else {
    folders->push_back(std::wstring());
    *ownNotSearched = own;
  }
  folders->push_back(SystemFolder());
  folders->push_back(ReadGrowing([](wchar_t* b, DWORD n) { return GetWindowsDirectoryW(b, n); }));
  for (const std::wstring& folder : SplitSearchPath(ReadVariable(L"PATH"))) {
    if (IsAbsolutePath(folder)) path->push_back(folder);
  }
  return 0;
}

bool IsSid(PSID sid, WELL_KNOWN_SID_TYPE type) { return IsWellKnownSid(sid, type) != FALSE; }

// NT SERVICE\TrustedInstaller, which owns the system's own folders.
bool IsTrustedInstaller(PSID sid) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID installer = nullptr;
  if (!AllocateAndInitializeSid(&nt, 6, 80, 956008885u, 3418522649u, 1831038044u, 1853292631u, 2271478464u, 0, 0,
                                &installer)) {
    return false;
  }
  const bool same = EqualSid(sid, installer) != FALSE;
  FreeSid(installer);
  return same;
}

bool IsAdministration(PSID sid) {
  return IsSid(sid, WinLocalSystemSid) || IsSid(sid, WinBuiltinAdministratorsSid) || IsTrustedInstaller(sid);
}

}  // namespace

bool OnlyAdministratorsChange(PSECURITY_DESCRIPTOR sd, Standing standing) {
  PSID owner = nullptr;
  BOOL defaulted = FALSE, present = FALSE;
  // The owner may always rewrite the list.
  if (!GetSecurityDescriptorOwner(sd, &owner, &defaulted) || owner == nullptr || !IsAdministration(owner)) return false;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted) || !present || dacl == nullptr) return false;
  // Taking over the permissions, wherever it stands; generic rights are what inherited entries
  // often hold.
  constexpr ACCESS_MASK kTakeOver = WRITE_DAC | WRITE_OWNER | GENERIC_ALL;
  ACCESS_MASK changes = kTakeOver;
  switch (standing) {
    case Standing::kScriptsFolder:  // creating a script, writing or appending to one, deleting in the folder
      changes |= FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | DELETE | GENERIC_WRITE;
      break;
    case Standing::kOnTheWay:  // renaming it or what lies in it; adding beside the way changes nothing on it
      changes |= FILE_DELETE_CHILD | DELETE;
      break;
    case Standing::kScript:
      changes |= FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | GENERIC_WRITE;
      break;
  }
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) return false;
    const ACE_HEADER* header = static_cast<const ACE_HEADER*>(entry);
    if (header->AceType == ACCESS_DENIED_ACE_TYPE || header->AceType == ACCESS_DENIED_OBJECT_ACE_TYPE ||
        header->AceType == ACCESS_DENIED_CALLBACK_ACE_TYPE) {
      continue;  // a denial never lets anyone in; the grants alone decide
    }
    // Any other kind of grant names someone in a way not read here: taken as letting them in.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
    const ACCESS_ALLOWED_ACE* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) {
      // Only the script's folder hands its entries down to what matters: the files it will
      // hold. Not to subfolders, and the creator of a file there already could write there.
      if (standing != Standing::kScriptsFolder) continue;
      if ((header->AceFlags & OBJECT_INHERIT_ACE) == 0) continue;
      if (IsSid(sid, WinCreatorOwnerSid)) continue;
    }
    if ((allowed->Mask & changes) != 0 && !IsAdministration(sid)) return false;
  }
  return true;
}

namespace {

// Judges `way` in its order: the first entry that others than administrators could change, in
// words ("it" for the script's folder), or why its permissions could not be read.
std::string WhyWayNotTrusted(const std::vector<std::pair<std::wstring, Standing>>& way, ReadDescriptor read) {
  for (const auto& entry : way) {
    const std::string name = entry.second == Standing::kScriptsFolder ? "it" : ShownName(Narrow(entry.first));
    PSECURITY_DESCRIPTOR sd = nullptr;
    const DWORD error = read(entry.first, &sd);
    if (error != 0) {
      return (name == "it" ? std::string("its permissions") : "the permissions of " + name) + " could not be read, " +
             ErrorWords(static_cast<int>(error));
    }
    const bool onlyAdministrators = OnlyAdministratorsChange(sd, entry.second);
    LocalFree(sd);
    if (!onlyAdministrators) return "users other than administrators can change " + name;
  }
  return std::string();
}

// A drive's root keeps its backslash.
std::wstring FolderOf(const std::wstring& path, std::size_t at) { return path.substr(0, at == 2 ? 3 : at); }

// The folders above `folder`, up to its drive's root.
void AddFoldersAbove(const std::wstring& folder, std::vector<std::pair<std::wstring, Standing>>* way) {
  for (std::wstring above = folder; above.size() > 3;) {
    above = FolderOf(above, above.find_last_of(L'\\'));
    way->emplace_back(above, Standing::kOnTheWay);
  }
}

}  // namespace

std::string WhyNotTrusted(const std::wstring& script, ReadDescriptor read) {
  const std::size_t slash = script.find_last_of(L'\\');
  if (slash == std::wstring::npos || slash < 2) return "its real path could not be told";
  std::vector<std::pair<std::wstring, Standing>> way = {{FolderOf(script, slash), Standing::kScriptsFolder},
                                                         {script, Standing::kScript}};
  AddFoldersAbove(way[0].first, &way);
  return WhyWayNotTrusted(way, read);
}

std::string WhyFolderNotTrusted(const std::wstring& folder, ReadDescriptor read) {
  if (folder.size() < 3 || folder[1] != L':') return "its real path could not be told";
  std::vector<std::pair<std::wstring, Standing>> way = {{folder, Standing::kScriptsFolder}};
  AddFoldersAbove(folder, &way);
  return WhyWayNotTrusted(way, read);
}

bool HasTrimmedName(const std::wstring& path) {
  std::size_t begin = 0;
  for (std::size_t at = 0; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != L'\\' && path[at] != L'/') continue;
    const std::wstring name = path.substr(begin, at - begin);
    begin = at + 1;
    if (name.empty() || name == L"." || name == L"..") continue;
    if (name.back() == L'.' || name.back() == L' ') return true;
  }
  return false;
}

std::wstring TrustedFolder(const std::wstring& folder, std::optional<std::wstring>* profile) {
  std::wstring real;
  return WhyPassedOver(folder, profile, &real, true).empty() ? real : std::wstring();
}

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

// Where it looked, for a technician who would otherwise search the working folder, and why a
// PATH folder that holds the script was passed over.
FoundCommand FindCommand(const std::wstring& name) { return FindCommand(name, ReadDescriptorAt); }

FoundCommand FindCommand(const std::wstring& name, ReadDescriptor read) {
  FoundCommand found;
  std::vector<std::wstring> folders, path;
  std::wstring ownNotSearched;
  found.error = static_cast<int>(ListSearchFolders(&folders, &path, &ownNotSearched));
  if (found.error != 0) return found;
  std::string passedOver;  // what stood in the script's place, or why a PATH folder's was not run
  for (const std::wstring& folder : folders) {
    if (folder.empty()) continue;
    const std::wstring candidate = JoinPath(folder, name);
    if (IsFile(candidate)) {
      found.path = candidate;
      return found;
    }
    // A folder of the script's name, or a link to nothing: the technician looks there first.
    if (passedOver.empty() && GetFileAttributesW(ExtendPath(candidate).c_str()) != INVALID_FILE_ATTRIBUTES) {
      passedOver = "; " + ShownName(Narrow(candidate)) + " is there, but it is not a file";
    }
  }
  std::optional<std::wstring> profile;
  for (const std::wstring& folder : path) {
    if (!IsFile(JoinPath(folder, name))) continue;
    std::wstring real;
    const std::string why = WhyPassedOver(JoinPath(folder, name), &profile, &real, false, read);
    if (why.empty()) {
      found.path = real;
      return found;
    }
    if (passedOver.empty()) passedOver = "; " + ShownName(Narrow(folder)) + " holds one, but it is not searched: " + why;
  }
  found.error = ERROR_FILE_NOT_FOUND;
  const std::string own = ownNotSearched.empty()
                              ? ShownName(Narrow(folders[0])) + " (the tool's folder)"
                              : "the tool's folder (" + ShownName(Narrow(ownNotSearched)) + ", which is no full path)";
  found.notFound = "not in " + own + ", " + ShownName(Narrow(folders[1])) + ", " + ShownName(Narrow(folders[2])) +
                   " or a folder of PATH that only administrators can change; the working folder is "
                   "never searched" +
                   passedOver;
  return found;
}
