#include <windows.h>

#include "platform/error_line.h"
#include "platform/finish.h"
#include "platform/windows/closing_wait.h"
#include "platform/windows/interrupts.h"
#include "platform/windows/system.h"

namespace {

// The facts ShowsClosingLine decides on, now: an installer may have hidden or minimized the
// window since the tool started. The console's host makes its window, when there is one, before
// it answers the first console call: one made without a window (CREATE_NO_WINDOW) has none now
// and never will, and nothing waits for one.
bool ConsoleIsOwnAndVisible() {
  ClosingConsole console;
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0, processes[2];
  console.ownConsole = input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode) &&
                       error != nullptr && error != INVALID_HANDLE_VALUE && GetConsoleMode(error, &mode) &&
                       GetConsoleProcessList(processes, 2) == 1;
  if (!console.ownConsole) return false;  // no window call is made where none is needed
  console.desktopVisible = DesktopVisible();
  STARTUPINFOW startup;
  GetStartupInfoW(&startup);
  console.toldHow = (startup.dwFlags & STARTF_USESHOWWINDOW) != 0;
  console.show = startup.wShowWindow;
  const HWND window = GetConsoleWindow();
  console.hasWindow = window != nullptr;
  console.iconic = console.hasWindow && IsIconic(window);
  console.visible = console.hasWindow && IsWindowVisible(window);
  return ShowsClosingLine(console);
}

}  // namespace

void FinishProcess(const std::string& closingLine) {
  if (!ConsoleIsOwnAndVisible()) return;
  // Bounded: a batch file's start "" /wait, or a program that made the console, must go on by
  // itself; a person reads one line in far less.
  constexpr DWORD kCloseAfterMs = 60000;
  WriteErrorLine(closingLine + " Press any key to close this window (it closes by itself in 60 seconds).");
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
