/*
 * Decides what Ctrl+C and Ctrl+Break do to the tool by adding and removing console handlers. One
 * swallows them while an installer holds the console; the other turns them into an event the
 * closing wait can watch.
 */
#include <windows.h>

#include "platform/error_line.h"
#include "platform/windows/interrupts.h"

namespace {

// A handler, unlike ignoring with a null one, is not inherited by the installer.
BOOL WINAPI SwallowInterrupts(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }
bool g_holding = false;
HANDLE g_end_wait = nullptr;

BOOL WINAPI EndTheWait(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  SetEvent(g_end_wait);
  return TRUE;
}

}  // namespace

void HoldInterruptsForInstaller() {
  static bool told = false;
  // Windows counts repeated registrations, so a second one would outlast the single removal.
  if (g_holding) return;
  g_holding = SetConsoleCtrlHandler(SwallowInterrupts, TRUE) != FALSE;
  if (!g_holding && !told) {
    told = true;
    ReportFailure("hold Ctrl+C for the installers", static_cast<int>(GetLastError()),
                  "Ctrl+C during one may end the tool too");
  }
}

void EndInterruptHold() {
  if (g_holding) g_holding = SetConsoleCtrlHandler(SwallowInterrupts, FALSE) == FALSE;
}

HANDLE InterruptsEndTheWait() {
  EndInterruptHold();
  // Created before the handler is added, since that runs on its own thread and uses it.
  if (g_end_wait == nullptr) g_end_wait = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (g_end_wait == nullptr || !SetConsoleCtrlHandler(EndTheWait, TRUE)) return nullptr;
  return g_end_wait;
}
