// The Win32 layer's path rules, run under Wine as the exe runs them: how PATH is split, how a
// path made for file calls is handed to the command interpreter, which PATH folders lie in the
// user's profile, whose permissions let only administrators change a folder, and which entry
// named like a script counts as one.
#include <windows.h>

#include <sddl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/windows/find_command.h"
#include "platform/windows/paths.h"
#include "rule_report.h"

namespace {

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::string Joined(const std::vector<std::wstring>& entries) {
  std::string joined;
  for (const std::wstring& entry : entries) joined += (joined.empty() ? "" : " | ") + Narrow(entry);
  return joined;
}

// The descriptors of the way a case lays out, by real path; ReadFromTable gives each as the
// system would, or "access denied" for a path the case leaves out.
std::vector<std::pair<std::wstring, std::string>>& WayDescriptors() {
  static std::vector<std::pair<std::wstring, std::string>> entries;
  return entries;
}

// What a case says an entry is, and what a link there leads to; INVALID_FILE_ATTRIBUTES for
// none. Wine makes no reparse point a script could be named by, so the links are told here.
DWORD g_entry = INVALID_FILE_ATTRIBUTES, g_target = INVALID_FILE_ATTRIBUTES;
DWORD ReadEntryOrTarget(const std::wstring&, bool followLink) { return followLink ? g_target : g_entry; }

DWORD ReadFromTable(const std::wstring& path, PSECURITY_DESCRIPTOR* sd) {
  for (const auto& entry : WayDescriptors()) {
    if (entry.first != path) continue;
    const std::wstring wide(entry.second.begin(), entry.second.end());
    return ConvertStringSecurityDescriptorToSecurityDescriptorW(wide.c_str(), SDDL_REVISION_1, sd, nullptr)
               ? 0
               : GetLastError();
  }
  return ERROR_ACCESS_DENIED;
}

// Every entry as only administrators could change it, as Windows shows a folder under C:\ that
// an administrator made: Wine gives every folder to its one user.
DWORD ReadAsAdministrators(const std::wstring&, PSECURITY_DESCRIPTOR* sd) {
  return ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:BAG:BAD:P(A;;FA;;;BA)(A;;FA;;;SY)", SDDL_REVISION_1,
                                                              sd, nullptr)
             ? 0
             : GetLastError();
}

// A script the search finds on PATH, and what it hands on to be started.
std::string FoundOnPath(const wchar_t* pathVariable, const wchar_t* name) {
  wchar_t saved[32768];
  const DWORD kept = GetEnvironmentVariableW(L"PATH", saved, 32768);
  SetEnvironmentVariableW(L"PATH", pathVariable);
  const FoundCommand found = FindCommand(name, ReadAsAdministrators);
  SetEnvironmentVariableW(L"PATH", kept > 0 && kept < 32768 ? saved : nullptr);
  return found.error != 0 ? "error " + std::to_string(found.error) + ": " + found.notFound : Narrow(found.path);
}

}  // namespace

int main() {
  const struct {
    const char* name;
    const wchar_t* path;
    const char* entries;
  } splits[] = {
      {"PATH: plain entries, an empty one dropped", L"C:\\Windows;;C:\\Tools", "C:\\Windows | C:\\Tools"},
      {"PATH: a quoted entry holding ';' is one folder", L"C:\\Windows;\"C:\\Tools\\a;b\";D:\\x",
       "C:\\Windows | C:\\Tools\\a;b | D:\\x"},
      {"PATH: quotes in the middle of an entry are removed", L"C:\\\"Program Files\"\\x;D:\\y",
       "C:\\Program Files\\x | D:\\y"},
      {"PATH: an unclosed quote runs to the end", L"C:\\a;\"C:\\b;c", "C:\\a | C:\\b;c"},
  };
  for (const auto& c : splits) ExpectText(c.name, Joined(SplitSearchPath(c.path)), c.entries);

  const struct {
    const char* name;
    const wchar_t* path;
    const char* handed;
  } prefixes[] = {
      {"a short name on a network share is \\\\server\\share again", L"\\\\?\\UNC\\srv\\share\\TOOLS~1\\INSTAL~1.BAT",
       "\\\\srv\\share\\TOOLS~1\\INSTAL~1.BAT"},
      {"a short name on a drive loses the prefix", L"\\\\?\\C:\\TOOLS~1\\INSTAL~1.BAT", "C:\\TOOLS~1\\INSTAL~1.BAT"},
      {"a path without the prefix is kept", L"C:\\Tools\\install.bat", "C:\\Tools\\install.bat"},
      {"a share named without the prefix is kept", L"\\\\srv\\share\\x.bat", "\\\\srv\\share\\x.bat"},
  };
  for (const auto& c : prefixes) ExpectText(c.name, Narrow(WithoutExtendedPrefix(c.path)), c.handed);

  const struct {
    const char* name;
    const wchar_t* path;
    bool network;
  } places[] = {
      {"network: a share", L"\\\\server\\share\\bin", true},
      {"network: a share by the extended form", L"\\\\?\\UNC\\server\\share", true},
      {"network: a share by the device form", L"\\\\.\\UNC\\server\\share", true},
      {"network: a share with forward slashes", L"//server/share", true},
      {"network: a drive by the extended form is local", L"\\\\?\\C:\\Tools", false},
      {"network: a drive by the device form is local", L"\\\\.\\C:\\Tools", false},
      {"network: a drive path", L"C:\\Tools", false},
  };
  for (const auto& c : places) {
    ExpectText(c.name, IsNetworkPath(c.path) ? "network" : "local", c.network ? "network" : "local");
  }
  // A PATH entry in any of these forms is judged (never dropped as relative without a word).
  const struct {
    const char* name;
    const wchar_t* path;
    bool absolute;
  } forms[] = {
      {"absolute: a drive path", L"C:\\Tools", true},
      {"absolute: a share", L"\\\\server\\share\\bin", true},
      {"absolute: a share with forward slashes", L"//server/share/bin", true},
      {"absolute: a share with mixed slashes", L"/\\server\\share", true},
      {"absolute: a device path", L"\\\\.\\C:\\Tools", true},
      {"absolute: a drive-relative path is not", L"C:Tools", false},
      {"absolute: a folder of the working folder is not", L"bin", false},
      {"absolute: a rooted path without a drive is not", L"\\Tools", false},
  };
  for (const auto& c : forms) {
    ExpectText(c.name, IsAbsolutePath(c.path) ? "absolute" : "relative", c.absolute ? "absolute" : "relative");
  }
  // A long device path stays on its drive: made a share named ".", it was never looked in.
  const std::wstring deep = L"C:\\" + std::wstring(250, L'd') + L"\\x.bat";
  const struct {
    const char* name;
    std::wstring path, extended;
  } longForms[] = {
      {"long: a drive path gets the prefix", deep, L"\\\\?\\" + deep},
      {"long: a device path (\\\\.\\C:) stays on its drive", L"\\\\.\\" + deep, L"\\\\?\\" + deep},
      {"long: a share gets the UNC prefix", L"\\\\server\\" + deep.substr(3), L"\\\\?\\UNC\\server\\" + deep.substr(3)},
      {"long: an extended path is kept", L"\\\\?\\" + deep, L"\\\\?\\" + deep},
  };
  for (const auto& c : longForms) ExpectText(c.name, Narrow(ExtendPath(c.path)), Narrow(c.extended));
  // Windows drops a closing dot or blank of a name given as text: such a way is never searched,
  // since the text judged and the folder started would differ.
  const struct {
    const char* name;
    const wchar_t* path;
    bool trimmed;
  } trims[] = {
      {"trimmed: a plain path", L"C:\\Tools\\bin", false},
      {"trimmed: a middle folder ending in a dot", L"C:\\Tools.\\bin", true},
      {"trimmed: a middle folder ending in a blank", L"C:\\Tools \\bin", true},
      {"trimmed: the last folder ending in a blank", L"C:\\nosuch ", true},
      {"trimmed: . and .. are no names", L"C:\\Tools\\.\\..\\bin", false},
      {"trimmed: a device prefix's dot is none", L"\\\\.\\C:\\Tools", false},
      {"trimmed: a dot inside a name", L"C:\\v1.2\\bin", false},
      {"trimmed: forward slashes", L"C:/Tools./bin", true},
  };
  for (const auto& c : trims) {
    ExpectText(c.name, HasTrimmedName(c.path) ? "trimmed" : "kept", c.trimmed ? "trimmed" : "kept");
  }
  // A folder inside the profile is any program's of the user's to write: never searched by the
  // elevated tool. A neighbour whose name only begins the same is not inside it.
  const std::vector<std::wstring> profiles = {L"C:\\Users\\bob", L"C:\\Users\\bob\\AppData\\Local"};
  const struct {
    const char* name;
    const wchar_t* folder;
    bool inside;
  } folders[] = {
      {"profile: a folder in it", L"C:\\Users\\bob\\bin", true},
      {"profile: the profile itself, with a closing backslash", L"C:\\Users\\bob\\", true},
      {"profile: written in another case", L"c:\\users\\BOB\\Bin", true},
      {"profile: a neighbour whose name begins the same", L"C:\\Users\\bob2\\bin", false},
      {"profile: its parent", L"C:\\Users", false},
      {"profile: a system folder", L"C:\\Windows\\system32", false},
  };
  for (const auto& c : folders) {
    ExpectText(c.name, InsideAny(c.folder, profiles) ? "inside" : "outside", c.inside ? "inside" : "outside");
  }

  // Who may change an entry on the way to a script, from descriptors as Windows gives them (Wine
  // gives every folder to its one user, so real ones are written out here). TI is
  // TrustedInstaller. The same list means another thing where the entry stands: the script's
  // folder (the default), a folder above it (safe when nobody else may rename or remove what
  // lies in it), the file (when nobody else may write it).
  const std::string ti = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
  const std::string user = "S-1-5-21-1004336348-1177238915-682003330-1001";
  const struct {
    const char* name;
    std::string sddl;
    bool onlyAdministrators;
    Standing standing = Standing::kScriptsFolder;
  } descriptors[] = {
      {"permissions: the system folder (TrustedInstaller's, users read)",
       "O:" + ti + "D:P(A;;FA;;;" + ti + ")(A;OICIIO;GA;;;CO)(A;;0x1301bf;;;SY)(A;;0x1301bf;;;BA)(A;;0x1200a9;;;BU)",
       true},
      {"permissions: a folder an installer made in Program Files",
       "O:BAD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;OICIIO;GA;;;CO)", true},
      {"permissions: no entry at all: nobody but the owner's administrators", "O:BAD:P", true},
      // Whoever may rewrite the list may grant themselves anything, wherever the entry stands.
      {"permissions: users may change the list alone (WRITE_DAC)", "O:BAD:(A;;FA;;;BA)(A;;0x40000;;;BU)", false},
      {"permissions: users may change the list of a folder above (WRITE_DAC)", "O:BAD:(A;;FA;;;BA)(A;;0x40000;;;BU)",
       false, Standing::kOnTheWay},
      {"permissions: users may change the list of the script (WRITE_DAC)", "O:BAD:(A;;FA;;;BA)(A;;0x40000;;;BU)",
       false, Standing::kScript},
      {"permissions: users denied writing, allowed reading", "O:SYD:(D;;0x2;;;BU)(A;;FA;;;SY)(A;;0x1200a9;;;BU)", true},
      {"permissions: subfolders only inherit the users' write", "O:BAD:(A;;FA;;;BA)(A;CIIO;GW;;;BU)", true},
      {"permissions: a new folder under C:\\ (Authenticated Users may modify)",
       "O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)(A;OICI;0x1301bf;;;AU)", false},
      {"permissions: a new folder under ProgramData (users create files)",
       "O:" + user + "D:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICIIO;GA;;;CO)(A;OICI;0x1200a9;;;BU)(A;CI;0x100116;;;BU)",
       false},
      {"permissions: the user's profile", "O:" + user + "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + user + ")",
       false},
      {"permissions: Users\\Public (INTERACTIVE may modify)",
       "O:SYD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;OICI;0x1301bf;;;IU)", false},
      {"permissions: Everyone may append (create a subfolder)", "O:BAD:(A;;FA;;;BA)(A;;0x4;;;WD)", false},
      {"permissions: users may change the permissions", "O:BAD:(A;;FA;;;BA)(A;;0x40000;;;BU)", false},
      {"permissions: users may delete what lies in it", "O:BAD:(A;;FA;;;BA)(A;;0x40;;;BU)", false},
      {"permissions: users hold generic write", "O:BAD:(A;;FA;;;BA)(A;;GW;;;BU)", false},
      {"permissions: files made here inherit the users' write", "O:BAD:(A;;FA;;;BA)(A;OIIO;GW;;;BU)", false},
      {"permissions: owned by the user, administrators alone listed", "O:" + user + "D:P(A;;FA;;;BA)", false},
      {"on the way: C:\\ (Authenticated Users create folders, modify below)",
       "O:SYD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICIIO;GA;;;CO)(A;OICI;0x1200a9;;;BU)(A;CI;0x4;;;AU)(A;OICIIO;SD"
       "GWGR;;;AU)",
       true, Standing::kOnTheWay},
      {"the script's folder: C:\\ (Authenticated Users create folders)",
       "O:SYD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)(A;CI;0x4;;;AU)", false, Standing::kScriptsFolder},
      {"on the way: ProgramData (users create files and folders)",
       "O:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICIIO;GA;;;CO)(A;OICI;0x1200a9;;;BU)(A;CI;0x6;;;BU)", true,
       Standing::kOnTheWay},
      {"on the way: Users\\Public (INTERACTIVE may rename it)",
       "O:SYD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;IU)", false, Standing::kOnTheWay},
      {"on the way: users may delete what lies in it", "O:BAD:(A;;FA;;;BA)(A;;0x40;;;BU)", false, Standing::kOnTheWay},
      {"on the way: owned by the user", "O:" + user + "D:P(A;;FA;;;BA)", false, Standing::kOnTheWay},
      {"the script: an administrator's, users read", "O:BAD:(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1200a9;;;BU)", true,
       Standing::kScript},
      {"the script: moved in, the user's own list kept",
       "O:" + user + "D:(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;FA;;;" + user + ")", false, Standing::kScript},
      {"the script: an administrator's, users may append", "O:BAD:(A;;FA;;;BA)(A;;0x4;;;BU)", false, Standing::kScript},
      {"the script: an administrator's, users may write", "O:BAD:(A;;FA;;;BA)(A;;0x2;;;BU)", false, Standing::kScript},
  };
  for (const auto& c : descriptors) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    const std::wstring wide(c.sddl.begin(), c.sddl.end());
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(wide.c_str(), SDDL_REVISION_1, &sd, nullptr)) {
      ExpectText(c.name, "not converted, error " + std::to_string(GetLastError()), "converted");
      continue;
    }
    ExpectText(c.name, OnlyAdministratorsChange(sd, c.standing) ? "only administrators" : "others too",
               c.onlyAdministrators ? "only administrators" : "others too");
    LocalFree(sd);
  }
  // What counts as a script named by the search: a file, or a link that leads to one; a link
  // left dangling, or one to a folder, is passed over as a missing script is.
  const DWORD kNone = INVALID_FILE_ATTRIBUTES;
  const DWORD kLink = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE;
  const struct {
    const char* name;
    DWORD entry, target;
    bool isFile;
  } entries[] = {
      {"script entry: a plain file", FILE_ATTRIBUTE_ARCHIVE, kNone, true},
      {"script entry: nothing there", kNone, kNone, false},
      {"script entry: a folder named like the script", FILE_ATTRIBUTE_DIRECTORY, kNone, false},
      {"script entry: a link to a file", kLink, FILE_ATTRIBUTE_ARCHIVE, true},
      {"script entry: a dangling link", kLink, kNone, false},
      {"script entry: a link to a folder", kLink, FILE_ATTRIBUTE_DIRECTORY, false},
      {"script entry: a junction", kLink | FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY, false},
  };
  for (const auto& c : entries) {
    g_entry = c.entry, g_target = c.target;
    ExpectText(c.name, IsFile(L"C:\\Tools\\x.bat", ReadEntryOrTarget) ? "a script" : "passed over",
               c.isFile ? "a script" : "passed over");
  }
  // The whole way, from a table of real paths and their descriptors (a path not in it cannot be
  // read): the folder, the file, then each folder up to the drive.
  const std::string admin = "O:BAD:(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)";
  const std::string userOwned = "O:" + user + "D:P(A;;FA;;;BA)";
  const std::string usersWrite = "O:BAD:(A;;FA;;;BA)(A;;0x2;;;BU)";
  const std::string publicFolder = "O:SYD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;IU)";
  const struct {
    const char* name;
    const wchar_t* script;
    std::vector<std::pair<std::wstring, std::string>> entries;
    const char* why;
  } ways[] = {
      {"way: an administrator's all the way",
       L"C:\\Tools\\bin\\x.bat",
       {{L"C:\\", admin}, {L"C:\\Tools", admin}, {L"C:\\Tools\\bin", admin}, {L"C:\\Tools\\bin\\x.bat", admin}},
       ""},
      {"way: the folder the user made",
       L"C:\\Tools\\bin\\x.bat",
       {{L"C:\\", admin}, {L"C:\\Tools", admin}, {L"C:\\Tools\\bin", userOwned}, {L"C:\\Tools\\bin\\x.bat", admin}},
       "users other than administrators can change it"},
      {"way: a file users may write in an administrator's folder",
       L"C:\\Tools\\bin\\x.bat",
       {{L"C:\\", admin}, {L"C:\\Tools", admin}, {L"C:\\Tools\\bin", admin}, {L"C:\\Tools\\bin\\x.bat", usersWrite}},
       "users other than administrators can change C:\\Tools\\bin\\x.bat"},
      {"way: an administrator's folder in one the user owns",
       L"C:\\Tools\\bin\\x.bat",
       {{L"C:\\", admin}, {L"C:\\Tools", userOwned}, {L"C:\\Tools\\bin", admin}, {L"C:\\Tools\\bin\\x.bat", admin}},
       "users other than administrators can change C:\\Tools"},
      {"way: an administrator's folder in Users\\Public",
       L"C:\\Users\\Public\\kit\\x.bat",
       {{L"C:\\", admin},
        {L"C:\\Users", admin},
        {L"C:\\Users\\Public", publicFolder},
        {L"C:\\Users\\Public\\kit", admin},
        {L"C:\\Users\\Public\\kit\\x.bat", admin}},
       "users other than administrators can change C:\\Users\\Public"},
      {"way: a script at a drive's root", L"D:\\x.bat", {{L"D:\\", admin}, {L"D:\\x.bat", admin}}, ""},
      {"way: a folder above whose permissions cannot be read",
       L"C:\\Tools\\bin\\x.bat",
       {{L"C:\\", admin}, {L"C:\\Tools\\bin", admin}, {L"C:\\Tools\\bin\\x.bat", admin}},
       "the permissions of C:\\Tools could not be read, error 5 (?*)"},
  };
  for (const auto& c : ways) {
    WayDescriptors() = c.entries;
    const std::string why = WhyNotTrusted(c.script, ReadFromTable);
    const std::string expected = c.why;
    const std::size_t wild = expected.find("?*");
    // The system's words for an error are its own: only what stands before them is compared.
    ExpectText(c.name, wild == std::string::npos ? why : why.substr(0, wild), expected.substr(0, wild));
  }
  // A folder of PATH for the installer's PATH: the folder and each folder above it, no file.
  const struct {
    const char* name;
    const wchar_t* folder;
    std::vector<std::pair<std::wstring, std::string>> entries;
    const char* why;
  } folderWays[] = {
      {"folder way: an administrator's all the way",
       L"C:\\Tools\\bin",
       {{L"C:\\", admin}, {L"C:\\Tools", admin}, {L"C:\\Tools\\bin", admin}},
       ""},
      {"folder way: the folder the user made",
       L"C:\\Tools\\bin",
       {{L"C:\\", admin}, {L"C:\\Tools", admin}, {L"C:\\Tools\\bin", userOwned}},
       "users other than administrators can change it"},
      {"folder way: in a folder the user owns",
       L"C:\\Tools\\bin",
       {{L"C:\\", admin}, {L"C:\\Tools", userOwned}, {L"C:\\Tools\\bin", admin}},
       "users other than administrators can change C:\\Tools"},
      {"folder way: a drive's root", L"D:\\", {{L"D:\\", admin}}, ""},
      {"folder way: a name with terminal controls is shown, not sent",
       L"C:\\T\x1b]0;x\x07\\bin",
       {{L"C:\\", admin}, {L"C:\\T\x1b]0;x\x07", userOwned}, {L"C:\\T\x1b]0;x\x07\\bin", admin}},
       "users other than administrators can change C:\\T\\x1b]0;x\\x07"},
      {"folder way: no drive path", L"\\\\server\\share", {}, "its real path could not be told"},
  };
  for (const auto& c : folderWays) {
    WayDescriptors() = c.entries;
    ExpectText(c.name, WhyFolderNotTrusted(c.folder, ReadFromTable), c.why);
  }

  // Built by hand: Wine reads "D:NO_ACCESS_CONTROL" as an empty list, where Windows has none.
  SECURITY_DESCRIPTOR open;
  DWORD size = SECURITY_MAX_SID_SIZE;
  PSID administrators = LocalAlloc(LMEM_FIXED, size);
  if (InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION) &&
      CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size) &&
      SetSecurityDescriptorOwner(&open, administrators, FALSE) &&
      SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE)) {
    ExpectText("permissions: no list at all (everyone)",
               OnlyAdministratorsChange(&open) ? "only administrators" : "others too", "others too");
  } else {
    ExpectText("permissions: no list at all (everyone)", "not built, error " + std::to_string(GetLastError()), "built");
  }
  LocalFree(administrators);

  // What starts is the real path the rule judged, never the text PATH wrote: started by that
  // text, the system would resolve it again, and could reach another file than the one judged.
  CreateDirectoryW(L"C:\\usboffer-find", nullptr);
  CreateDirectoryW(L"C:\\usboffer-find\\real", nullptr);
  CreateDirectoryW(L"C:\\usboffer-find\\other", nullptr);
  const HANDLE script = CreateFileW(L"C:\\usboffer-find\\real\\installFound.bat", GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (script != INVALID_HANDLE_VALUE) CloseHandle(script);
  const struct {
    const char* name;
    const wchar_t* pathVariable;
  } found[] = {
      {"search: the real path starts, not PATH's \\..\\", L"C:\\usboffer-find\\other\\..\\real"},
      {"search: the real path starts, not PATH's slashes", L"C:/usboffer-find/real"},
      {"search: the real path starts, not PATH's doubled backslash", L"C:\\usboffer-find\\\\real"},
  };
  for (const auto& c : found) {
    ExpectText(c.name, FoundOnPath(c.pathVariable, L"installFound.bat"), "C:\\usboffer-find\\real\\installFound.bat");
  }
  DeleteFileW(L"C:\\usboffer-find\\real\\installFound.bat");
  for (const wchar_t* folder : {L"C:\\usboffer-find\\real", L"C:\\usboffer-find\\other", L"C:\\usboffer-find"})
    RemoveDirectoryW(folder);

  return Summary("paths");
}
