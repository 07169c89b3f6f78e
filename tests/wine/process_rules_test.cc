// The Win32 layer's process rules, run under Wine as the exe runs them. With no argument, the
// cases below; with "failed-wait", a wait that fails, whose caller must never go on; with
// "report N", the tool's line for system error N.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>
#include <string>

#include "platform/error_line.h"
#include "platform/windows/closing_wait.h"
#include "platform/windows/installer_environment.h"
#include "platform/windows/process_rules.h"
#include "platform/windows/run_plan.h"
#include "rule_report.h"

namespace {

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
  if (argc == 3 && std::strcmp(argv[1], "report") == 0) {
    ReportFailure("open the door", std::atoi(argv[2]));
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "failed-wait") == 0) {
    const PROCESS_INFORMATION child = StartSelf("5000");
    CloseHandle(child.hProcess);  // the handle the wait gets is no longer valid
    // Its caller must be told, so that it asks nothing more and goes on to its end.
    if (!WaitUntilEnded(child.hProcess, "installGantryScanner.bat")) return 0;
    std::printf("the wait returned as if the installer had ended\n");
    return 3;
  }

  // Decided by the child's state, not by the time the wait took: a wait that returned early
  // finds the child still running (STILL_ACTIVE), however slow or quick the machine is.
  const PROCESS_INFORMATION child = StartSelf("700");
  const bool ended = WaitUntilEnded(child.hProcess, "installGantryScanner.bat");
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(child.hProcess, &code);
  Expect("the wait returns once the process has ended", ended && code == 0, "exit code " + std::to_string(code));
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);

  // Which standard handles go in the installer's inherit list. The values Windows 7 gives a
  // console's handles (3, 7, 11: pseudo-handles) never do; a real handle does.
  const HANDLE file = CreateFileA("NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  const struct {
    const char* name;
    HANDLE handle;
    bool listed;
  } handles[] = {
      {"a file handle is listed", file, true},
      {"Windows 7's console input (3) is not listed", reinterpret_cast<HANDLE>(3), false},
      {"Windows 7's console output (7) is not listed", reinterpret_cast<HANDLE>(7), false},
      {"Windows 7's console error (11) is not listed", reinterpret_cast<HANDLE>(11), false},
      {"no handle is not listed", nullptr, false},
      {"an invalid handle is not listed", INVALID_HANDLE_VALUE, false},
  };
  for (const auto& c : handles) {
    Expect(c.name, BelongsInHandleList(c.handle) == c.listed, c.listed ? "left out" : "listed");
  }
  CloseHandle(file);

  // Any failure of the start with the list is retried without it, once; a start that works
  // with the list is not repeated. Each case: what the start with and without the list gives.
  const struct {
    const char* name;
    DWORD withList, plain;  // 0: started, else the error
    const char* expected;   // the starts made, and the result
  } starts[] = {
      {"started with the list: once", 0, 0, "list started"},
      {"ERROR_NO_SYSTEM_RESOURCES with the list (Windows 7): retried without", ERROR_NO_SYSTEM_RESOURCES, 0,
       "list plain started"},
      {"ERROR_INVALID_PARAMETER with the list: retried without", ERROR_INVALID_PARAMETER, 0, "list plain started"},
      {"ERROR_ACCESS_DENIED with the list: retried without", ERROR_ACCESS_DENIED, 0, "list plain started"},
      {"failing both ways: the plain start's error", ERROR_NO_SYSTEM_RESOURCES, ERROR_FILE_NOT_FOUND,
       "list plain failed 2"},
  };
  for (const auto& c : starts) {
    std::string made;
    DWORD error = 0;
    const bool started = StartWithHandleListFirst([&](bool withList) {
      made += withList ? "list " : "plain ";
      error = withList ? c.withList : c.plain;
      return error == 0;
    });
    made += started ? "started" : "failed " + std::to_string(error);
    Expect(c.name, made == c.expected, made);
  }

  // The installer's environment: the tool's own variables with the installer's put in, as a
  // block of its own. OWN is a block, '|' standing for its NULs; the block made, likewise.
  const std::vector<std::pair<std::wstring, std::wstring>> set = {{L"NoDefaultCurrentDirectoryInExePath", L"1"},
                                                                  {L"USBOFFER_SCRIPT", L"C:\\Tools\\a.bat"}};
  const struct {
    const char* name;
    const wchar_t* own;
    const char* made;
  } environments[] = {
      {"environment: the tool's variables kept, the installer's put in, sorted by name", L"Path=C:\\x|A=1||",
       "A=1|NoDefaultCurrentDirectoryInExePath=1|Path=C:\\x|USBOFFER_SCRIPT=C:\\Tools\\a.bat||"},
      {"environment: a variable of the same name in another case is replaced",
       L"usboffer_script=C:\\Users\\Public\\x.bat|nodefaultcurrentdirectoryinexepath=0||",
       "NoDefaultCurrentDirectoryInExePath=1|USBOFFER_SCRIPT=C:\\Tools\\a.bat||"},
      {"environment: a drive's folder (=C:) and a value holding '=' are kept", L"X=a=b|=C:=C:\\w||",
       "=C:=C:\\w|NoDefaultCurrentDirectoryInExePath=1|USBOFFER_SCRIPT=C:\\Tools\\a.bat|X=a=b||"},
      {"environment: an empty one gets the installer's alone", L"||",
       "NoDefaultCurrentDirectoryInExePath=1|USBOFFER_SCRIPT=C:\\Tools\\a.bat||"},
  };
  for (const auto& c : environments) {
    std::wstring own = c.own;
    for (wchar_t& ch : own) ch = ch == L'|' ? L'\0' : ch;
    std::string made;
    for (const wchar_t ch : ChildEnvironment(own.c_str(), set)) made += ch == L'\0' ? '|' : static_cast<char>(ch);
    Expect(c.name, made == c.made, made);
  }

  // The tool's variables left out by name, in any case, whatever else the block holds.
  {
    std::wstring own = L"DirCmd=/w|ERRORLEVEL=0|LANG=C|__COMPAT_LAYER=RunAsInvoker||";
    for (wchar_t& ch : own) ch = ch == L'|' ? L'\0' : ch;
    std::string made;
    for (const wchar_t ch : ChildEnvironment(own.c_str(), {{L"A", L"1"}}, {L"DIRCMD", L"errorlevel", L"__COMPAT_LAYER"})) {
      made += ch == L'\0' ? '|' : static_cast<char>(ch);
    }
    ExpectText("environment: the names left out are gone, in any case", made, "A=1|LANG=C||");
  }

  // The installer's variables from the system's values: a row is the system's where the system
  // has it and can expand it alone, else left out; the user's value is never the fallback.
  auto narrow = [](const std::wstring& text) { return std::string(text.begin(), text.end()); };
  auto chosen = [&](const Variables& system) {
    const InstallerVariables made = ChooseInstallerVariables(system);
    std::string text;
    for (const auto& v : made.set) text += narrow(v.first) + "=" + narrow(v.second) + " ";
    text += "| out:";
    for (const auto& name : made.leftOut) text += " " + narrow(name);
    return text;
  };
  const Variables windows = {{L"SystemRoot", L"C:\\Windows"},
                             {L"windir", L"C:\\Windows"},
                             {L"SystemDrive", L"C:"},
                             {L"ComSpec", L"C:\\Windows\\system32\\cmd.exe"},
                             {L"ProgramFiles", L"C:\\Program Files (x86)"},
                             {L"ProgramFiles(x86)", L"C:\\Program Files (x86)"},
                             {L"ProgramW6432", L"C:\\Program Files"},
                             {L"CommonProgramFiles", L"C:\\Program Files (x86)\\Common Files"},
                             {L"CommonProgramFiles(x86)", L"C:\\Program Files (x86)\\Common Files"},
                             {L"CommonProgramW6432", L"C:\\Program Files\\Common Files"},
                             {L"ProgramData", L"%SystemDrive%\\ProgramData"},
                             {L"ALLUSERSPROFILE", L"%SystemDrive%\\ProgramData"},
                             {L"PATHEXT", L".COM;.EXE;.BAT;.CMD"},
                             {L"TEMP", L"%SystemRoot%\\TEMP"},
                             {L"TMP", L"%SystemRoot%\\TEMP"},
                             {L"PSModulePath", L"%ProgramFiles%\\WindowsPowerShell\\Modules;%SYSTEMROOT%\\x"}};
  const std::string leftAlways = " __COMPAT_LAYER DIRCMD COPYCMD CD ERRORLEVEL CMDCMDLINE CMDEXTVERSION DATE TIME RANDOM HIGHESTNUMANODENUMBER";
  ExpectText("installer variables: a 64-bit Windows, every value expanded in the system's terms", chosen(windows),
             "SystemRoot=C:\\Windows windir=C:\\Windows SystemDrive=C: ComSpec=C:\\Windows\\system32\\cmd.exe "
             "ProgramFiles=C:\\Program Files (x86) ProgramFiles(x86)=C:\\Program Files (x86) ProgramW6432=C:\\Program Files "
             "CommonProgramFiles=C:\\Program Files (x86)\\Common Files CommonProgramFiles(x86)=C:\\Program Files (x86)\\Common Files "
             "CommonProgramW6432=C:\\Program Files\\Common Files ProgramData=C:\\ProgramData ALLUSERSPROFILE=C:\\ProgramData "
             "PATHEXT=.COM;.EXE;.BAT;.CMD TEMP=C:\\Windows\\TEMP TMP=C:\\Windows\\TEMP "
             "PSModulePath=C:\\Program Files (x86)\\WindowsPowerShell\\Modules;C:\\Windows\\x | out:" + leftAlways);
  ExpectText("installer variables: a value the system lacks, or writes in the user's terms, is left out",
             chosen({{L"SystemRoot", L"C:\\Windows"}, {L"TEMP", L"%USERPROFILE%\\Temp"}, {L"PATHEXT", L".EXE"}}),
             "SystemRoot=C:\\Windows PATHEXT=.EXE | out: windir SystemDrive ComSpec ProgramFiles ProgramFiles(x86) "
             "ProgramW6432 CommonProgramFiles CommonProgramFiles(x86) CommonProgramW6432 ProgramData ALLUSERSPROFILE TEMP "
             "TMP PSModulePath" + leftAlways);
  {
    const struct {
      const char* name;
      const wchar_t* value;
      const char* expanded;
    } expansions[] = {
        {"expand: nothing to expand", L"C:\\x", "C:\\x"},
        {"expand: a name in another case", L"%systemroot%\\TEMP", "C:\\Windows\\TEMP"},
        {"expand: two names", L"%SystemDrive%%SystemRoot%", "C:C:\\Windows"},
        {"expand: a lone percent sign stays", L"100%", "100%"},
        {"expand: a name only the user has", L"%USERPROFILE%\\x", "(left out)"},
    };
    for (const auto& c : expansions) {
      std::wstring expanded;
      const bool ok = ExpandWith(c.value, {{L"SystemRoot", L"C:\\Windows"}, {L"SystemDrive", L"C:"}}, &expanded);
      ExpectText(c.name, ok ? narrow(expanded) : "(left out)", c.expanded);
    }
  }
  // The installer's PATH: the system's folders first, then PATH's trusted ones by their real
  // path, each once whatever its case; relative entries never.
  {
    auto trusted = [](const std::wstring& folder) -> std::wstring {
      if (folder == L"C:\\Tools") return L"C:\\Tools";
      if (folder == L"C:\\Link") return L"D:\\Real";
      if (folder == L"C:\\a;b") return L"C:\\a;b";
      if (folder == L"c:\\windows\\SYSTEM32") return L"C:\\Windows\\System32";
      return std::wstring();
    };
    const struct {
      const char* name;
      std::vector<std::wstring> entries;
      const char* path;
    } paths[] = {
        {"installer PATH: nothing trusted", {L"C:\\Users\\bob\\AppData\\Local\\Microsoft\\WindowsApps"},
         "C:\\Windows\\System32;C:\\Windows"},
        {"installer PATH: trusted folders by their real path, in order",
         {L"C:\\Users\\bob\\bin", L"C:\\Link", L"C:\\Tools"}, "C:\\Windows\\System32;C:\\Windows;D:\\Real;C:\\Tools"},
        {"installer PATH: the system folder again, in another case, once", {L"c:\\windows\\SYSTEM32", L"C:\\Tools"},
         "C:\\Windows\\System32;C:\\Windows;C:\\Tools"},
        {"installer PATH: a folder holding ';' quoted", {L"C:\\a;b"}, "C:\\Windows\\System32;C:\\Windows;\"C:\\a;b\""},
        {"installer PATH: relative entries never", {L"Tools", L".", L"C:Tools"}, "C:\\Windows\\System32;C:\\Windows"},
    };
    for (const auto& c : paths) {
      ExpectText(c.name, narrow(InstallerSearchPath(L"C:\\Windows\\System32", L"C:\\Windows", c.entries, trusted)), c.path);
    }
  }

  // Windows' own order for a block: names compared as CompareStringOrdinal ignoring case does,
  // beyond ASCII too (the C runtime's towupper upper-cases only a to z). UTF-8 in the result.
  {
    std::wstring own = L"\u00D6=1|\u00E9A=1|\u00C5b=1|\u00E4z=1|\u00C9B=1||";
    for (wchar_t& ch : own) ch = ch == L'|' ? L'\0' : ch;
    const std::vector<wchar_t> block = ChildEnvironment(own.c_str(), {});
    std::string made;
    for (const wchar_t* entry = block.data(); *entry != L'\0'; entry += wcslen(entry) + 1) {
      char utf8[64] = {};
      WideCharToMultiByte(CP_UTF8, 0, entry, -1, utf8, sizeof utf8, nullptr, nullptr);
      made += std::string(made.empty() ? "" : " ") + utf8;
    }
    ExpectText("environment: names beyond ASCII in Windows' order", made,
               "\u00E4z=1 \u00C5b=1 \u00E9A=1 \u00C9B=1 \u00D6=1");
  }

  // Which console records end the wait after the closing line.
  auto key = [](WORD virtualKey, wchar_t typed, bool down) {
    INPUT_RECORD record = {};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    record.Event.KeyEvent.uChar.UnicodeChar = typed;
    return record;
  };
  INPUT_RECORD mouse = {}, focus = {};
  mouse.EventType = MOUSE_EVENT;
  focus.EventType = FOCUS_EVENT;
  const struct {
    const char* name;
    INPUT_RECORD record;
    bool ends;
  } records[] = {
      {"closing wait: Enter", key(VK_RETURN, L'\r', true), true},
      {"closing wait: Escape", key(VK_ESCAPE, 0x1b, true), true},
      {"closing wait: Space", key(VK_SPACE, L' ', true), true},
      {"closing wait: a letter", key('Q', L'q', true), true},
      {"closing wait: an arrow key", key(VK_DOWN, 0, true), true},
      {"closing wait: F1", key(VK_F1, 0, true), true},
      {"closing wait: Shift alone", key(VK_SHIFT, 0, true), false},
      {"closing wait: Ctrl alone", key(VK_CONTROL, 0, true), false},
      {"closing wait: Alt alone (Alt+Tab)", key(VK_MENU, 0, true), false},
      {"closing wait: the Windows key", key(VK_LWIN, 0, true), false},
      {"closing wait: Caps Lock", key(VK_CAPITAL, 0, true), false},
      {"closing wait: Num Lock", key(VK_NUMLOCK, 0, true), false},
      {"closing wait: Print Screen (Alt+PrtScn)", key(VK_SNAPSHOT, 0, true), false},
      {"closing wait: a key's release (the Enter that started the tool)", key(VK_RETURN, L'\r', false), false},
      {"closing wait: Ctrl+C as a key (processed input left off by an installer)", key('C', 3, true), true},
      {"closing wait: the mouse", mouse, false},
      {"closing wait: focus", focus, false},
  };
  for (const auto& c : records) Expect(c.name, EndsClosingWait(c.record) == c.ends, c.ends ? "went on" : "ended");

  // Whether the closing line is written and waited on, from the console as it is when the line is
  // due: the starter's show command, then the window as an installer may have left it.
  auto console = [](WORD show, bool told, bool visible, bool iconic) {
    ClosingConsole c;
    c.ownConsole = c.desktopVisible = c.hasWindow = true;
    c.show = show;
    c.toldHow = told;
    c.visible = visible;
    c.iconic = iconic;
    return c;
  };
  ClosingConsole shared = console(SW_SHOWNORMAL, true, true, false), noDesktop = shared, windowless = shared;
  shared.ownConsole = false;
  noDesktop.desktopVisible = false;
  windowless.hasWindow = false;
  const struct {
    const char* name;
    ClosingConsole console;
    bool shows;
  } consoles[] = {
      {"closing line: double-clicked, shown", console(SW_SHOWNORMAL, true, true, false), true},
      {"closing line: no show command, visible", console(SW_SHOWNORMAL, false, true, false), true},
      {"closing line: shown at start, an installer hid it since", console(SW_SHOWNORMAL, true, false, false), false},
      {"closing line: shown at start, an installer minimized it since", console(SW_SHOWNORMAL, true, true, true), false},
      {"closing line: started hidden", console(SW_HIDE, true, false, false), false},
      {"closing line: started minimized (start /min)", console(SW_SHOWMINNOACTIVE, true, true, true), false},
      {"closing line: a console another process shares", shared, false},
      {"closing line: no desktop anyone sees", noDesktop, false},
      {"closing line: a console without a window", windowless, false},
  };
  for (const auto& c : consoles) Expect(c.name, ShowsClosingLine(c.console) == c.shows, c.shows ? "none" : "shown");

  // How a found file is started, from its path and what the tool learned of it: an exe as it is,
  // a batch script through the system folder's interpreter, by its short path where its own
  // reaches MAX_PATH. What a plan starts, in one line: "refused N", or application | command
  // line | the script variable's value.
  const std::wstring cmd = L"C:\\Windows\\system32\\cmd.exe";
  const std::wstring deep = L"C:\\" + std::wstring(250, L'd') + L"\\installGantryScanner.bat";
  const std::string viaCmd = "C:\\Windows\\system32\\cmd.exe | cmd.exe /d /e:on /v:off /c \"\"%USBOFFER_SCRIPT%\"\" | ";
  const struct {
    const char* name;
    std::wstring path;
    std::wstring shortPath;
    std::string plan;
  } plans[] = {
      {"plan: an exe runs as it is", L"C:\\Tools\\setup.exe", L"",
       "C:\\Tools\\setup.exe | \"C:\\Tools\\setup.exe\" | "},
      {"plan: a .bat through the system folder's interpreter", L"C:\\Tools\\install.bat", L"",
       viaCmd + "C:\\Tools\\install.bat"},
      {"plan: a .CMD in capitals too", L"C:\\Tools\\INSTALL.CMD", L"", viaCmd + "C:\\Tools\\INSTALL.CMD"},
      {"plan: a dot in a folder's name is no extension", L"C:\\Tools\\v1.bat\\install", L"",
       "C:\\Tools\\v1.bat\\install | \"C:\\Tools\\v1.bat\\install\" | "},
      {"plan: a path of MAX_PATH or more goes by its short name", deep, L"C:\\DDDDDD~1\\INSTAL~1.BAT",
       viaCmd + "C:\\DDDDDD~1\\INSTAL~1.BAT"},
      {"plan: such a path without a short name is refused", deep, L"", "refused 206"},
      {"plan: a short name still that long is refused", deep, L"C:\\" + std::wstring(270, L'x'), "refused 206"},
  };
  for (const auto& c : plans) {
    const RunPlan plan = PlanRun(c.path, {cmd, c.shortPath});
    const std::string made =
        plan.refused != 0 ? "refused " + std::to_string(plan.refused)
                          : narrow(plan.application) + " | " + narrow(plan.commandLine) + " | " + narrow(plan.script);
    Expect(c.name, made == c.plan && (plan.refused == 0) == plan.refusal.empty(), made + " (" + plan.refusal + ")");
  }

  return Summary("process rules");
}
