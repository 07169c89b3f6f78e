#include <windows.h>

#include "platform/error_line.h"
#include "platform/windows/interrupts.h"

namespace {

// A handler, unlike ignoring with a null one, is not inherited by the installer.
BOOL WINAPI SwallowInterrupts(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }
bool g_holding = false;

}  // namespace

void HoldInterruptsForInstaller() {
  static bool told = false;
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
