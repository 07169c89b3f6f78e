#include "offer/run_summary.h"
#include "platform/finish.h"
#include "platform/startup.h"
#include "scan/usb_scan.h"

// No options: the command line and environment change nothing, and every run
// ends with exit code 0, even after an error line.
int main() {
  // Before anything else: no DLL planted beside the exe loads, and a log pipeline that dies
  // does not end the run (the answers still decide).
  PrepareProcess();
  FinishProcess(ClosingLine(ScanUsbDevices()));
  return 0;
}
