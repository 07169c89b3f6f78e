#include "platform/windows/find_command.h"

#include <aclapi.h>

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

// Why the PATH folder `folder` is not searched; empty when it is.
std::string WhyPassedOver(const std::wstring& folder, const std::wstring& profile) {
  const OpenFolder open(folder);
  if (open.handle() == INVALID_HANDLE_VALUE) {
    return "it could not be opened, " + ErrorWords(static_cast<int>(open.error()));
  }
  const std::wstring real = open.RealPath();
  if (real.empty()) return "its real path could not be told, " + ErrorWords(static_cast<int>(GetLastError()));
  if (!profile.empty() && InsideAny(real, {profile})) {
    return "it lies in the user's profile (" + Narrow(profile) + ")";
  }
  PSECURITY_DESCRIPTOR sd = nullptr;
  const DWORD error =
      GetSecurityInfo(open.handle(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                      nullptr, nullptr, nullptr, &sd);
  if (error != ERROR_SUCCESS) {
    return "its permissions could not be read, " + ErrorWords(static_cast<int>(error));
  }
  const bool onlyAdministrators = OnlyAdministratorsChange(sd);
  LocalFree(sd);
  return onlyAdministrators ? std::string() : "users other than administrators can change it";
}

// Never the working folder, as Windows does with NoDefaultCurrentDirectoryInExePath: run
// elevated from a download folder, a script planted there must not run in an installer's place.
// Nor a folder of PATH that a program without administrator rights could change (above); every
// Windows 10 user's PATH holds %LOCALAPPDATA%\Microsoft\WindowsApps. Those go to *passedOver.
DWORD ListSearchFolders(std::vector<std::wstring>* folders, std::vector<PassedOver>* passedOver) {
  const std::wstring exe = ReadGrowing([](wchar_t* b, DWORD n) { return GetModuleFileNameW(nullptr, b, n); });
  const std::size_t slash = exe.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return exe.empty() ? GetLastError() : ERROR_BAD_PATHNAME;
  folders->push_back(exe.substr(0, slash));
  folders->push_back(SystemFolder());
  folders->push_back(ReadGrowing([](wchar_t* b, DWORD n) { return GetWindowsDirectoryW(b, n); }));
  const std::wstring profile = ProfileFolder();
  for (const std::wstring& folder : SplitSearchPath(ReadVariable(L"PATH"))) {
    if (!IsAbsolutePath(folder)) continue;
    std::string why = WhyPassedOver(folder, profile);
    if (why.empty()) {
      folders->push_back(folder);
    } else {
      passedOver->push_back({folder, std::move(why)});
    }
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

bool OnlyAdministratorsChange(PSECURITY_DESCRIPTOR sd) {
  PSID owner = nullptr;
  BOOL defaulted = FALSE, present = FALSE;
  // The owner may always rewrite the list.
  if (!GetSecurityDescriptorOwner(sd, &owner, &defaulted) || owner == nullptr || !IsAdministration(owner)) return false;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted) || !present || dacl == nullptr) return false;
  // Creating a script, writing or appending to one, deleting in the folder, or taking over
  // its permissions; generic rights are what inherited entries often hold.
  constexpr ACCESS_MASK kChanges = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                   WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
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
    const bool inheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
    // Inherited only by subfolders: no file of this folder gets it.
    if (inheritOnly && (header->AceFlags & OBJECT_INHERIT_ACE) == 0) continue;
    // The creator of a file here already could write here.
    if (inheritOnly && IsSid(sid, WinCreatorOwnerSid)) continue;
    if ((allowed->Mask & kChanges) != 0 && !IsAdministration(sid)) return false;
  }
  return true;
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
FoundCommand FindCommand(const std::wstring& name) {
  FoundCommand found;
  std::vector<std::wstring> folders;
  std::vector<PassedOver> passedOver;
  found.error = ListSearchFolders(&folders, &passedOver);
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
             Narrow(folders[2]) +
             " or a folder of PATH that only administrators can change; the working folder is "
             "never searched";
  for (const PassedOver& folder : passedOver) {
    if (IsFile(JoinPath(folder.folder, name))) {
      notFound += "; " + Narrow(folder.folder) + " holds one, but it is not searched: " + folder.why;
      break;
    }
  }
  return found;
}
