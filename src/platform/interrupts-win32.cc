#include <windows.h>

#include "platform/interrupts-win32.h"

namespace {

// A handler, unlike ignoring with a null one, is not inherited by the installer.
BOOL WINAPI SwallowInterrupts(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }
bool g_holding = false;

}  // namespace

void HoldInterruptsForInstaller() {
  if (!g_holding) g_holding = SetConsoleCtrlHandler(SwallowInterrupts, TRUE) != FALSE;
}

void EndInterruptHold() {
  if (g_holding) g_holding = SetConsoleCtrlHandler(SwallowInterrupts, FALSE) == FALSE;
}
