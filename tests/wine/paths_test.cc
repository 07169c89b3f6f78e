// The Win32 layer's path rules, run under Wine as the exe runs them: how PATH is split, how a
// path made for file calls is handed to the command interpreter, and which PATH folders lie in
// the user's profile.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/windows/find_command.h"
#include "platform/windows/paths.h"

namespace {

int passed = 0, failed = 0;

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::string Joined(const std::vector<std::wstring>& entries) {
  std::string joined;
  for (const std::wstring& entry : entries) joined += (joined.empty() ? "" : " | ") + Narrow(entry);
  return joined;
}

void Expect(const char* name, const std::string& got, const std::string& expected) {
  if (got == expected) {
    std::printf("PASS: %s\n", name);
    ++passed;
  } else {
    std::printf("FAIL: %s\n  got:      %s\n  expected: %s\n", name, got.c_str(), expected.c_str());
    ++failed;
  }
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
  for (const auto& c : splits) Expect(c.name, Joined(SplitSearchPath(c.path)), c.entries);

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
  for (const auto& c : prefixes) Expect(c.name, Narrow(WithoutExtendedPrefix(c.path)), c.handed);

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
    Expect(c.name, InsideAny(c.folder, profiles) ? "inside" : "outside", c.inside ? "inside" : "outside");
  }

  std::printf("paths: %d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
