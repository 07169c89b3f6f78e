// The least a scan of the present USB devices can do on Windows: the Setup API calls the tool
// makes, over the same devices, with no matching and no output. The tool is timed against it.
#include <windows.h>
#include <setupapi.h>

int main() {
  const HDEVINFO set = SetupDiGetClassDevsA(nullptr, "USB", nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
  if (set == INVALID_HANDLE_VALUE) return 1;
  SP_DEVINFO_DATA device;
  char buffer[100];
  for (DWORD index = 0;; ++index) {
    ZeroMemory(&device, sizeof device);
    device.cbSize = sizeof device;
    if (!SetupDiEnumDeviceInfo(set, index, &device)) break;
    SetupDiGetDeviceRegistryPropertyA(set, &device, SPDRP_HARDWAREID, nullptr, reinterpret_cast<PBYTE>(buffer),
                                      sizeof buffer, nullptr);
  }
  return 0;  // the list is left for the process's end, as the tool leaves it
}
