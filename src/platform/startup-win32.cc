#include <windows.h>

#include <string>
#include <vector>

#include "platform/closing_line.h"
#include "platform/desktop-win32.h"
#include "platform/error_line.h"

#include "platform/startup.h"
#include "platform/system_dll-win32.h"

void PrepareProcess() {
  // DLLs loaded late by name (for the themed dialog, for the Setup API) would be looked for in
  // the exe's folder first, where a download folder lets anyone plant one: the system folder
  // only. Looked up, so that the exe still starts on a Windows 7 without the call.
  const auto setDefault = FindSystemCall<BOOL(WINAPI*)(DWORD)>(L"kernel32.dll", "SetDefaultDllDirectories");
  if (setDefault == nullptr || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryW(L"");
  // A write to a closed pipe only fails on Windows: nothing to do for broken pipes.
}

namespace {

// The kinds by what became of their question, in the order they were asked.
RunSummary g_run;

// Only where nobody else uses the console (double-clicked, or started elevated into a console
// of its own), the line can be seen there, a key can be read from it and someone sees the
// desktop: never for cmd's or PowerShell's console, a redirected input or error output, or a
// window its starter hid or never had. A new console's window may not exist yet when a short
// run ends (under Wine its host is a process of its own, seconds to start on a slow machine):
// a starter that says how to show it (Explorer does) is taken at its word and the window gets
// ten seconds to come; without that word it must also be shown within two, which Wine's
// console on a Unix terminal never is.
bool ConsoleIsOwnAndVisible() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0, processes[2];
  if (input == nullptr || input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode) || error == nullptr ||
      error == INVALID_HANDLE_VALUE || !GetConsoleMode(error, &mode)) {
    return false;
  }
  if (GetConsoleProcessList(processes, 2) != 1 || !DesktopVisible()) return false;
  STARTUPINFOW startup;
  GetStartupInfoW(&startup);
  const bool told = (startup.dwFlags & STARTF_USESHOWWINDOW) != 0;
  if (told && startup.wShowWindow == SW_HIDE) return false;
  for (int waited = 0;; waited += 50) {
    const HWND window = GetConsoleWindow();
    if (window != nullptr && (told || IsWindowVisible(window))) return true;
    if (waited >= (told ? 10000 : 2000)) return false;
    Sleep(50);
  }
}

}  // namespace

void NoteOutcome(const char* kind, Outcome outcome) {
  switch (outcome) {
    case Outcome::kInstallerRan:
      g_run.ran.push_back(kind);
      break;
    case Outcome::kDeclined:
      g_run.declined.push_back(kind);
      break;
    case Outcome::kNotStarted:
      g_run.notStarted.push_back(kind);
      break;
    case Outcome::kNotAsked:
      g_run.notAsked.push_back(kind);
      break;
  }
}

void FinishProcess(bool listRead) {
  if (!ConsoleIsOwnAndVisible()) return;
  g_run.listRead = listRead;
  WriteErrorLine(ClosingLine(g_run) + " Press any key to close this window.");
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  FlushConsoleInputBuffer(input);  // keys typed during the run were not meant as this one
  INPUT_RECORD record;
  DWORD read = 0;
  while (ReadConsoleInputW(input, &record, 1, &read)) {
    if (read == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
  }
}
