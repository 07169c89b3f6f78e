// Drives the tool's confirmation dialog from outside, as a user would, for the
// end-to-end suite under Wine. Usage:
//   dialog_driver answer ACTION [MARKER]  wait for the dialog, print what it shows,
//                                         answer it (enter escape yes no close altf4)
//                                         and wait until it is gone; with MARKER,
//                                         also print whether that file existed
//                                         when the dialog appeared
//   dialog_driver choose UNTIL NAME...    until the file UNTIL exists (the caller makes it
//                                         once the tool has ended), print what each dialog
//                                         shows and answer Yes when its text names one of
//                                         NAMEs, else No; then print "no dialog"
//   dialog_driver measure                 wait for the dialog, print the sizes of it and of
//                                         its Yes button in pixels, and answer it with Enter
//   dialog_driver none MILLISECONDS       print whether any dialog appeared meanwhile
//   dialog_driver answers UNTIL ACTION[:MARKER]...
//                                         answer one dialog per ACTION as `answer` does, then
//                                         print whether a further dialog appeared before UNTIL:
//                                         a number of milliseconds, or a file that the caller
//                                         makes once the tool has ended (one start of this
//                                         driver for a whole run: each start is seconds where
//                                         the CPU is emulated)
//   dialog_driver sleep MILLISECONDS      a pause for installer scripts
//   dialog_driver ctrlc                   press Ctrl+C in this console (every process
//                                         attached to it gets it; this one survives)
//   dialog_driver input-mode MODE         set this console's input mode (0x1f6: no processed input)
//   dialog_driver hide-console            hide this console's window
//   dialog_driver hold-desktop MARK       make a window once Wine's desktop is up, mark MARK,
//                                         and live on, keeping the desktop up
//   dialog_driver console EXE TEXT        attach to the console of the running EXE, wait until
//                                         TEXT is on its screen, print the screen, press the
//                                         modifier keys there, check that EXE still runs a second
//                                         after it has read them, then press a key there
//   dialog_driver hidden COMMAND...       run COMMAND on a window station nobody sees
//                                         (as a service would) and return its exit code
//   dialog_driver /c ...                  stand in for the command interpreter (as ComSpec):
//                                         when the command line names the script only by a
//                                         variable whose value is an existing file, leave
//                                         "<script>.started" and ".ended" beside that file
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// Long enough for a machine whose CPU is emulated; a dialog that never comes still ends the wait.
constexpr DWORD kWaitMs = 120000;

// The tool's dialog, once it is on screen.
HWND VisibleConfirm() {
  HWND dialog = FindWindowA("#32770", "Confirm");
  return dialog && IsWindowVisible(dialog) ? dialog : nullptr;
}

std::string Text(HWND window) {
  char text[512] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

struct Seen {
  std::string text, buttons;
  bool icon = false;
  RECT yes = {}, no = {};
  HWND label = nullptr;
};

BOOL CALLBACK Collect(HWND child, LPARAM param) {
  Seen& seen = *reinterpret_cast<Seen*>(param);
  char kind[32] = "";
  GetClassNameA(child, kind, sizeof kind);
  const LONG style = GetWindowLongA(child, GWL_STYLE);
  if (_stricmp(kind, "Button") == 0) {
    seen.buttons += (seen.buttons.empty() ? "" : ",") + Text(child);
    GetWindowRect(child, GetDlgCtrlID(child) == IDYES ? &seen.yes : &seen.no);
  } else if (_stricmp(kind, "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
    seen.icon = SendMessageA(child, STM_GETICON, 0, 0) != 0;
  } else if (_stricmp(kind, "Static") == 0) {
    seen.text += Text(child);
    seen.label = child;
  }
  return TRUE;
}

// Whether the dialog has its question and its default button: read sooner, a dialog another
// process is still laying out shows a blank text and no default.
bool LaidOut(HWND dialog) {
  Seen seen;
  EnumChildWindows(dialog, Collect, reinterpret_cast<LPARAM>(&seen));
  return !seen.text.empty() && HIWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0)) == DC_HASDEFID;
}

// The dialog once it is on screen and laid out; one that never gets there is returned as it is
// at the limit, so that what it shows is reported rather than nothing.
HWND WaitForConfirm(DWORD limit_ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND dialog = VisibleConfirm();
    if (dialog && LaidOut(dialog)) return dialog;
    if (GetTickCount() - start > limit_ms) return dialog;
    Sleep(20);
  }
}

// Escapes line breaks so that one dialog is one line of the report.
std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) line += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
  return line;
}

void PostKey(HWND dialog, UINT down, UINT up, WPARAM key, LPARAM flags) {
  GUITHREADINFO gui;
  ZeroMemory(&gui, sizeof gui);
  gui.cbSize = sizeof gui;
  HWND target = GetDlgItem(dialog, IDYES);
  if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui) && gui.hwndFocus) target = gui.hwndFocus;
  PostMessageA(target, down, key, flags | 1);
  PostMessageA(target, up, key, flags | 0xC0000001);
}

int Answer(const char* action, const char* marker) {
  HWND dialog = WaitForConfirm(kWaitMs);
  const bool marked = marker && GetFileAttributesA(marker) != INVALID_FILE_ATTRIBUTES;
  if (!dialog) {
    std::printf("no dialog\n");
    return 1;
  }
  Seen seen;
  EnumChildWindows(dialog, Collect, reinterpret_cast<LPARAM>(&seen));
  RECT frame, work;
  GetWindowRect(dialog, &frame);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const int dx = (frame.left + frame.right) / 2 - (work.left + work.right) / 2;
  const int dy = (frame.top + frame.bottom) / 2 - (work.top + work.bottom) / 2;
  const bool centred = dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2;
  const bool side_by_side = seen.yes.right <= seen.no.left && seen.yes.top == seen.no.top;
  const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  std::printf("%s|%s|%s|default=%d|icon=%s|%s|%s", Text(dialog).c_str(), OneLine(seen.text).c_str(),
              seen.buttons.c_str(), HIWORD(def) == DC_HASDEFID ? LOWORD(def) : 0, seen.icon ? "yes" : "no",
              centred ? "centred" : "off-centre", side_by_side ? "side-by-side" : "misplaced");
  if (marker) std::printf("|marker=%s", marked ? "present" : "absent");
  std::printf("\n");
  std::fflush(stdout);

  if (std::strcmp(action, "enter") == 0) {
    PostKey(dialog, WM_KEYDOWN, WM_KEYUP, VK_RETURN, 0);
  } else if (std::strcmp(action, "escape") == 0) {
    PostKey(dialog, WM_KEYDOWN, WM_KEYUP, VK_ESCAPE, 0);
  } else if (std::strcmp(action, "altf4") == 0) {
    PostKey(dialog, WM_SYSKEYDOWN, WM_SYSKEYUP, VK_F4, 1 << 29);
  } else if (std::strcmp(action, "yes") == 0 || std::strcmp(action, "no") == 0) {
    PostMessageA(GetDlgItem(dialog, action[0] == 'y' ? IDYES : IDNO), BM_CLICK, 0, 0);
  } else if (std::strcmp(action, "close") == 0) {
    PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  } else {
    std::printf("unknown action %s\n", action);
    return 2;
  }
  const DWORD start = GetTickCount();
  while (IsWindow(dialog)) {
    if (GetTickCount() - start > kWaitMs) {
      std::printf("dialog still open\n");
      return 1;
    }
    Sleep(20);
  }
  return 0;
}

// Waits until FILE exists, a dialog appears or the limit passes; true when a dialog appeared.
bool DialogBefore(const char* file, DWORD limit_ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (VisibleConfirm()) return true;
    // The tool has ended, so no dialog of its own can come after one more look.
    if (GetFileAttributesA(file) != INVALID_FILE_ATTRIBUTES) return VisibleConfirm() != nullptr;
    if (GetTickCount() - start > limit_ms) {
      std::printf("the tool did not end\n");
      return true;
    }
    Sleep(20);
  }
}

int AnswerAll(const char* until, int count, char** actions) {
  for (int i = 0; i < count; ++i) {
    std::string action = actions[i];
    const size_t colon = action.find(':');
    const std::string marker = colon == std::string::npos ? "" : action.substr(colon + 1);
    if (colon != std::string::npos) action.resize(colon);
    if (Answer(action.c_str(), colon == std::string::npos ? nullptr : marker.c_str()) != 0) return 1;
  }
  const bool waitForFile = until[0] < '0' || until[0] > '9';
  const bool appeared =
      waitForFile ? DialogBefore(until, kWaitMs * 5) : WaitForConfirm(static_cast<DWORD>(std::atoi(until))) != nullptr;
  std::printf(appeared ? "unexpected dialog\n" : "no dialog\n");
  return appeared ? 1 : 0;
}

// Answers every dialog of a run, however many its devices bring and in whatever order, with
// one start of this driver.
int Choose(const char* until, int count, char** names) {
  while (DialogBefore(until, kWaitMs * 5)) {
    HWND dialog = VisibleConfirm();
    if (!dialog) return 1;  // the tool did not end
    Seen seen;
    EnumChildWindows(dialog, Collect, reinterpret_cast<LPARAM>(&seen));
    const char* action = "no";
    for (int i = 0; i < count; ++i) {
      if (seen.text.find(names[i]) != std::string::npos) action = "yes";
    }
    if (Answer(action, nullptr) != 0) return 1;
  }
  std::printf("no dialog\n");
  return 0;
}

int Measure() {
  HWND dialog = WaitForConfirm(kWaitMs);
  if (!dialog) {
    std::printf("no dialog\n");
    return 1;
  }
  RECT frame, yes, work, label = {};
  GetWindowRect(dialog, &frame);
  GetWindowRect(GetDlgItem(dialog, IDYES), &yes);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  Seen seen;
  EnumChildWindows(dialog, Collect, reinterpret_cast<LPARAM>(&seen));
  if (seen.label) GetWindowRect(seen.label, &label);
  auto within = [](const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
  };
  // Drawn as given: no '&' taken for an access key.
  const bool asGiven = seen.label && (GetWindowLongA(seen.label, GWL_STYLE) & SS_NOPREFIX) != 0;
  std::printf("dialog=%ldx%ld yes=%ldx%ld inside=%s text=%s|%s\n", frame.right - frame.left, frame.bottom - frame.top,
              yes.right - yes.left, yes.bottom - yes.top, within(frame, work) && within(label, frame) ? "yes" : "no",
              asGiven ? "as-given" : "prefixed", OneLine(seen.text).c_str());
  std::fflush(stdout);
  return Answer("enter", nullptr) == 0 ? 0 : 1;
}

// The interpreter expands %NAME% in its command line once; a path passed as a variable's value
// reaches it unexpanded, whatever '%' it holds. Wine's own interpreter expands it again, so
// this stand-in shows what the tool hands over.
int Interpret() {
  const std::wstring line = GetCommandLineW();
  // The switches that keep the user's registry out, and the variable that keeps the working
  // folder out of the command search, or no marker is made.
  const wchar_t* kReference = L" /d /e:on /v:off /c \"\"%USBOFFER_SCRIPT%\"\"";
  wchar_t noWorkingFolder[8] = L"";
  if (GetEnvironmentVariableW(L"NoDefaultCurrentDirectoryInExePath", noWorkingFolder, 8) != 1 ||
      noWorkingFolder[0] != L'1') {
    return 9;
  }
  if (line.size() < wcslen(kReference) ||
      line.compare(line.size() - wcslen(kReference), std::wstring::npos, kReference) != 0) {
    return 9;
  }
  wchar_t script[32768];
  const DWORD length = GetEnvironmentVariableW(L"USBOFFER_SCRIPT", script, 32768);
  if (length == 0 || length >= 32768) return 9;
  std::wstring path(script, length);
  const std::wstring extended = path.size() < MAX_PATH - 12 ? path : L"\\\\?\\" + path;
  const DWORD attributes = GetFileAttributesW(extended.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 9;
  const std::wstring stem = extended.substr(0, extended.find_last_of(L'.'));
  for (const wchar_t* suffix : {L".started", L".ended"}) {
    CloseHandle(CreateFileW((stem + suffix).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  }
  return 0;
}

// Runs the command ARGV (quoted, handles inherited) on `desktop` if given, and returns its
// exit code; 3 when it cannot start.
int RunAndReport(int argc, char** argv, const char* desktop, DWORD flags = 0, int show = -1) {
  std::string line;
  for (int i = 0; i < argc; ++i) line += std::string(i ? " " : "") + "\"" + argv[i] + "\"";
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  startup.lpDesktop = const_cast<char*>(desktop);
  if (show >= 0) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
  }
  PROCESS_INFORMATION info;
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup, &info)) return 3;
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 3;
  GetExitCodeProcess(info.hProcess, &code);
  return static_cast<int>(code);
}

// Starts COMMAND holding an inheritable handle to FILE, its value in USBOFFER_PROBE_HANDLE,
// as a parent that leaks handles would: the tool must pass none of it to an installer.
int InheritHandle(const char* file, int argc, char** argv) {
  SECURITY_ATTRIBUTES security = {sizeof security, nullptr, TRUE};
  const HANDLE held = CreateFileA(file, GENERIC_WRITE, FILE_SHARE_READ, &security, CREATE_ALWAYS, 0, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 3;
  char value[32];
  std::snprintf(value, sizeof value, "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(held)));
  SetEnvironmentVariableA("USBOFFER_PROBE_HANDLE", value);
  return RunAndReport(argc, argv, nullptr);
}

// In an installer: whether the handle of InheritHandle reached it.
int CheckHandle() {
  char value[32] = "";
  if (GetEnvironmentVariableA("USBOFFER_PROBE_HANDLE", value, sizeof value) == 0) {
    std::printf("no probe handle named\n");
    return 1;
  }
  const HANDLE handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(value, nullptr, 16)));
  DWORD flags = 0;
  const bool open = GetHandleInformation(handle, &flags) && GetFileType(handle) == FILE_TYPE_DISK;
  std::printf("%s\n", open ? "the tool's handle was inherited" : "no handle of the tool's");
  return 0;
}

HANDLE g_pressed = nullptr;

BOOL WINAPI Survive(DWORD) {
  SetEvent(g_pressed);
  return TRUE;
}

int PressCtrlC() {
  g_pressed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(Survive, TRUE);
  if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
    std::printf("no console event: error %lu\n", GetLastError());
    return 1;
  }
  // Each process gets the event on a thread of its own, some later than others: stay (and
  // so keep the installer running) until ours has come, and a while after.
  WaitForSingleObject(g_pressed, kWaitMs);
  Sleep(2000);
  return 0;
}

DWORD FindProcess(const char* exe) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  DWORD found = 0;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (lstrcmpiA(entry.szExeFile, exe) == 0) found = entry.th32ProcessID;
  }
  CloseHandle(snapshot);
  return found;
}

std::string ScreenText() {
  const HANDLE out = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  std::wstring text;
  if (out != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(out, &info)) {
    // Whole rows, padding and all: a line wrapped at a blank keeps it (the caller squeezes
    // blanks).
    std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
    for (SHORT y = 0; y < info.dwSize.Y; ++y) {
      DWORD read = 0;
      ReadConsoleOutputCharacterW(out, &row[0], static_cast<DWORD>(row.size()), COORD{0, y}, &read);
      text += row.substr(0, read);
    }
  }
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  while (!text.empty() && text.back() == L' ') text.pop_back();
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], size, nullptr, nullptr);
  return utf8;
}

int PressKeyInConsole(const char* exe, const char* wanted, const char* how) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);  // what it saw survives a time-out
  const DWORD start = GetTickCount();
  DWORD pid = 0;
  for (DWORD waited = 0; pid == 0 && waited < kWaitMs; waited += 100) {
    pid = FindProcess(exe);
    if (pid == 0) Sleep(100);
  }
  // Each step is said as it is reached: where a step hangs, the last line says which.
  std::printf("process %lu found at %lu ms\n", pid, GetTickCount() - start);
  FreeConsole();
  if (pid == 0 || !AttachConsole(pid)) {
    std::printf("no console of %s to attach to (process %lu, error %lu)\n", exe, pid, GetLastError());
    return 1;
  }
  std::printf("attached at %lu ms\n", GetTickCount() - start);
  std::string screen;
  int looks = 0;
  while ((screen = ScreenText()).find(wanted) == std::string::npos && GetTickCount() - start < 2 * kWaitMs) {
    if (++looks == 1) std::printf("first look done at %lu ms\n", GetTickCount() - start);
    Sleep(100);
  }
  std::printf("screen: %s\n", screen.c_str());
  if (screen.find(wanted) == std::string::npos) return 1;
  const HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  // press KEY: its going down and up. What a person does before reading the line (Alt+Tab,
  // Alt+PrtScn, the Windows key, Caps Lock) must leave the window open.
  auto press = [&](WORD key, wchar_t typed) {
    INPUT_RECORD keys[2] = {};
    for (int i = 0; i < 2; ++i) {
      keys[i].EventType = KEY_EVENT;
      keys[i].Event.KeyEvent.bKeyDown = i == 0;
      keys[i].Event.KeyEvent.wRepeatCount = 1;
      keys[i].Event.KeyEvent.wVirtualKeyCode = key;
      keys[i].Event.KeyEvent.uChar.UnicodeChar = typed;
    }
    DWORD written = 0;
    return WriteConsoleInputW(in, keys, 2, &written) && written == 2;
  };
  bool pressed = true;
  for (const WORD key : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN, VK_CAPITAL, VK_SNAPSHOT})
    pressed = press(key, 0) && pressed;
  // Once the tool has read them all (the buffer is empty), a wait that ended on one would end
  // within moments: a second from then is far from that, however long the reading took.
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  DWORD waiting = 1;
  for (const DWORD begun = GetTickCount();
       GetNumberOfConsoleInputEvents(in, &waiting) && waiting > 0 && GetTickCount() - begun < kWaitMs;)
    Sleep(20);
  const bool endedOnThem = process == nullptr || WaitForSingleObject(process, 1000) == WAIT_OBJECT_0;
  std::printf("%s a second after reading them\n", endedOnThem ? "ended" : "still running");
  if (std::strcmp(how, "ctrlc") == 0) {
    // Ctrl+C typed into that console, as a person presses it: the console turns it into the
    // event for the processes attached (this driver ignores it).
    SetConsoleCtrlHandler(nullptr, TRUE);
    INPUT_RECORD keys[2] = {};
    for (int i = 0; i < 2; ++i) {
      keys[i].EventType = KEY_EVENT;
      keys[i].Event.KeyEvent.bKeyDown = i == 0;
      keys[i].Event.KeyEvent.wRepeatCount = 1;
      keys[i].Event.KeyEvent.wVirtualKeyCode = 'C';
      keys[i].Event.KeyEvent.uChar.UnicodeChar = 3;
      keys[i].Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
    }
    DWORD written = 0;
    pressed = WriteConsoleInputW(in, keys, 2, &written) && written == 2 && pressed;
    // Well before the tool's own 60 seconds: an end by them must not pass for one by Ctrl+C.
    const bool ended = process != nullptr && WaitForSingleObject(process, 20000) == WAIT_OBJECT_0;
    std::printf("%s on Ctrl+C\n", ended ? "ended" : "still running 20 seconds after");
  } else {
    pressed = press(VK_SPACE, L' ') && pressed;
  }
  if (process != nullptr) CloseHandle(process);
  CloseHandle(in);
  FreeConsole();
  return pressed ? 0 : 1;
}

int RunHidden(int argc, char** argv) {
  HWINSTA station = CreateWindowStationA("usboffer-hidden", 0, WINSTA_ALL_ACCESS, nullptr);
  HWINSTA own = GetProcessWindowStation();
  if (!station || !SetProcessWindowStation(station)) return 3;
  HDESK desktop = CreateDesktopA("Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  SetProcessWindowStation(own);
  if (!desktop) return 3;
  return RunAndReport(argc, argv, "usboffer-hidden\\Default");
}

// Starts COMMAND as a program would, in a console of its own ("new", CREATE_NEW_CONSOLE) or in
// one without a window ("no-window", CREATE_NO_WINDOW), shown as SHOW says (an SW_ number, or
// "none" for no word), and prints how long it ran, in milliseconds.
int RunInConsole(const char* kind, const char* show, int argc, char** argv) {
  const DWORD flags = std::strcmp(kind, "no-window") == 0 ? CREATE_NO_WINDOW : CREATE_NEW_CONSOLE;
  const ULONGLONG start = GetTickCount64();
  const int code = RunAndReport(argc, argv, nullptr, flags, std::strcmp(show, "none") == 0 ? -1 : std::atoi(show));
  std::printf("%llu\n", static_cast<unsigned long long>(GetTickCount64() - start));
  return code;
}

}  // namespace

// Wine makes its desktop with the first window made, and waits for it a fixed time: on a busy
// machine the window fails (1400) with the desktop still on its way. This makes a window until one
// is made, then marks MARK and lives on, so that the desktop is up, and stays up, before any case
// makes a dialog.
int HoldDesktop(const char* mark) {
  HWND window = nullptr;
  for (DWORD waited = 0; window == nullptr && waited < 600000; waited += 100) {
    window = CreateWindowExA(0, "STATIC", "usboffer desktop holder", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                             nullptr);
    if (window == nullptr) Sleep(100);
  }
  std::FILE* made = window != nullptr ? std::fopen(mark, "w") : nullptr;
  if (made == nullptr) return 1;
  std::fclose(made);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}

int main(int argc, char** argv) {
  if (argc >= 2 && argv[1][0] == '/') return Interpret();
  if (argc >= 4 && std::strcmp(argv[1], "inherit") == 0) return InheritHandle(argv[2], argc - 3, argv + 3);
  if (argc == 2 && std::strcmp(argv[1], "handle-check") == 0) return CheckHandle();
  if (argc == 2 && std::strcmp(argv[1], "ctrlc") == 0) return PressCtrlC();
  // What an installer may leave in its console: processed input off (a crashed full-screen
  // program's 0x1f6), or its window hidden (powershell -WindowStyle Hidden).
  if (argc == 3 && std::strcmp(argv[1], "input-mode") == 0) {
    const HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    return SetConsoleMode(in, std::strtoul(argv[2], nullptr, 0)) ? 0 : 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "hold-desktop") == 0) return HoldDesktop(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "hide-console") == 0) {
    const HWND window = GetConsoleWindow();
    if (window == nullptr) return 1;
    ShowWindow(window, SW_HIDE);
    return IsWindowVisible(window) ? 1 : 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "hidden") == 0) return RunHidden(argc - 2, argv + 2);
  if (argc >= 5 && std::strcmp(argv[1], "console-of-its-own") == 0)
    return RunInConsole(argv[2], argv[3], argc - 4, argv + 4);
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "console") == 0)
    return PressKeyInConsole(argv[2], argv[3], argc == 5 ? argv[4] : "key");
  if (argc >= 3 && std::strcmp(argv[1], "answer") == 0) return Answer(argv[2], argc > 3 ? argv[3] : nullptr);
  if (argc >= 3 && std::strcmp(argv[1], "answers") == 0) return AnswerAll(argv[2], argc - 3, argv + 3);
  if (argc == 2 && std::strcmp(argv[1], "measure") == 0) return Measure();
  if (argc >= 3 && std::strcmp(argv[1], "choose") == 0) return Choose(argv[2], argc - 3, argv + 3);
  if (argc == 3 && std::strcmp(argv[1], "none") == 0) return AnswerAll(argv[2], 0, nullptr);
  if (argc == 3 && std::strcmp(argv[1], "sleep") == 0) {
    Sleep(static_cast<DWORD>(std::atoi(argv[2])));
    return 0;
  }
  std::fprintf(stderr,
               "usage: dialog_driver answer ACTION [MARKER] | answers UNTIL ACTION[:MARKER]... | choose UNTIL NAME... "
               "| measure | none MS | sleep MS | ctrlc | console EXE TEXT [key|ctrlc] | "
               "hidden COMMAND... | console-of-its-own new|no-window SHOW|none COMMAND... |"
               " inherit FILE COMMAND... | handle-check\n");
  return 2;
}
