#include "platform/process.h"
#include "scan/usb_scan.h"

// No options: the command line and environment change nothing, and every run
// ends with exit code 0, even after an error line.
int main() {
  // A log pipeline that dies must not end the run: the answers still decide.
  IgnoreBrokenPipes();
  ScanUsbDevices();
  return 0;
}
