#include "scan/usb_scan.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "offer/offer_installers.h"
#include "platform/device_set.h"

const char* FirstHardwareId(char (&buffer)[HardwareIdBufferSize]) {
  // A well-formed multi-string already ends in NULs here; a broken one must not
  // lead the match past the buffer.
  buffer[HardwareIdBufferSize - 1] = '\0';
  return buffer;
}

RunSummary ScanUsbDevices() {
  RunSummary run;
  // The error lines name the Setup API's calls on every platform: they are what scripts and
  // users that read stdout look for.
  DeviceSet* set = OpenPresentUsbDevices();
  if (set == nullptr) {
    std::printf("SetupDiGetClassDevs failed, error %d\n", static_cast<int>(LastDeviceError()));
    run.listRead = false;
    return run;
  }
  for (uint32_t index = 0; EnumDevice(set, index); ++index) {
    // Cleared each time so a short read never shows the previous device's bytes.
    char buffer[HardwareIdBufferSize] = {};
    if (!ReadHardwareIdProperty(set, buffer, HardwareIdBufferSize)) continue;
    OfferInstallers(FirstHardwareId(buffer), &run);
    if (InstallerMayStillRun(run)) {
      // An installer that may still run: no further question, and back to main for the end.
      CloseDeviceSet(set);
      return run;
    }
  }
  const int32_t error = LastDeviceError();
  run.listRead = error == kErrorNoMoreItems;
  if (!run.listRead) std::printf("SetupDiEnumDeviceInfo failed, error %d\n", static_cast<int>(error));
  CloseDeviceSet(set);
  return run;
}
