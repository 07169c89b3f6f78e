#include <windows.h>

#include "platform/error_line.h"
#include "platform/finish.h"
#include "platform/windows/closing_wait.h"
#include "platform/windows/interrupts.h"
#include "platform/windows/system.h"

namespace {

// Only where nobody else uses the console (double-clicked, or started elevated into a console
// of its own), the line can be seen there, a key can be read from it and someone sees the
// desktop: never for cmd's or PowerShell's console, a redirected input or error output, or a
// window its starter hid, minimized or never made. The console's host makes its window, when
// there is one, before it answers the first console call: one made without a window
// (CREATE_NO_WINDOW) has none now and never will, and nothing waits for one.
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
  // Hidden, or minimized (start /min, a shortcut set to run minimized): nobody reads the line.
  const WORD show = startup.wShowWindow;
  if (told && (show == SW_HIDE || show == SW_MINIMIZE || show == SW_SHOWMINIMIZED || show == SW_SHOWMINNOACTIVE ||
               show == SW_FORCEMINIMIZE)) {
    return false;
  }
  const HWND window = GetConsoleWindow();
  if (window == nullptr || IsIconic(window)) return false;
  return told || IsWindowVisible(window);
}

}  // namespace

void FinishProcess(const RunSummary& run) {
  if (!ConsoleIsOwnAndVisible()) return;
  // Bounded: a batch file's start "" /wait, or a program that made the console, must go on by
  // itself; a person reads one line in far less.
  constexpr DWORD kCloseAfterMs = 60000;
  WriteErrorLine(ClosingLine(run) + " Press any key to close this window (it closes by itself in 60 seconds).");
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  FlushConsoleInputBuffer(input);  // keys typed during the run were not meant as this one
  // Ctrl+C and Ctrl+Break close the window too, also when the last installer had them held.
  const HANDLE interrupted = InterruptsEndTheWait();
  const HANDLE ends[] = {input, interrupted};
  const ULONGLONG until = GetTickCount64() + kCloseAfterMs;
  for (ULONGLONG now = GetTickCount64(); now < until; now = GetTickCount64()) {
    if (WaitForMultipleObjects(interrupted != nullptr ? 2 : 1, ends, FALSE, static_cast<DWORD>(until - now)) !=
        WAIT_OBJECT_0) {
      return;
    }
    INPUT_RECORD record;
    DWORD read = 0;
    if (!ReadConsoleInputW(input, &record, 1, &read)) return;
    if (read == 1 && EndsClosingWait(record)) return;
  }
}
