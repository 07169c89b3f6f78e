#include <windows.h>
#include <setupapi.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/device_set.h"

// The record layout the 32-bit Setup API expects.
static_assert(sizeof(void*) != 4 || sizeof(SP_DEVINFO_DATA) == 28, "SP_DEVINFO_DATA is 28 bytes on Win32");

struct DeviceSet {
  HDEVINFO info;
  SP_DEVINFO_DATA record;  // the device the last EnumDevice selected
};

namespace {
// Taken right after the call that failed, before anything else can reset it.
DWORD g_last_error = 0;
}  // namespace

DeviceSet* OpenPresentUsbDevices() {
  const HDEVINFO info = SetupDiGetClassDevsA(nullptr, "USB", nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
  if (info == INVALID_HANDLE_VALUE) {
    g_last_error = GetLastError();
    return nullptr;
  }
  return new DeviceSet{info, {}};
}

bool EnumDevice(DeviceSet* set, uint32_t index) {
  ZeroMemory(&set->record, sizeof set->record);
  set->record.cbSize = sizeof set->record;
  if (!SetupDiEnumDeviceInfo(set->info, index, &set->record)) {
    g_last_error = GetLastError();
    return false;
  }
  return true;
}

bool ReadHardwareIdProperty(DeviceSet* set, char* buffer, uint32_t size) {
  DWORD needed = 0;
  if (SetupDiGetDeviceRegistryPropertyA(set->info, &set->record, SPDRP_HARDWAREID, nullptr,
                                        reinterpret_cast<PBYTE>(buffer), size, &needed)) {
    return true;
  }
  g_last_error = GetLastError();
  if (g_last_error != ERROR_INSUFFICIENT_BUFFER || needed <= size || size < 2) return false;
  // A composite device lists several IDs, more than the buffer holds: read the whole list, and
  // hand over its first ID, cut to fit with its one terminator, as the list's only one.
  std::vector<char> whole(needed + 2, '\0');
  if (!SetupDiGetDeviceRegistryPropertyA(set->info, &set->record, SPDRP_HARDWAREID, nullptr,
                                         reinterpret_cast<PBYTE>(whole.data()), needed, nullptr)) {
    g_last_error = GetLastError();
    return false;
  }
  const std::size_t kept = std::min<std::size_t>(strnlen(whole.data(), needed), size - 1);
  std::memcpy(buffer, whole.data(), kept);
  buffer[kept] = '\0';
  if (kept + 1 < size) buffer[kept + 1] = '\0';  // the list's end, where there is room for it
  return true;
}

// The device information list stays open until the process ends, which frees it: destroying
// it costs a quarter of a long scan's time under Wine, for nothing.
void CloseDeviceSet(DeviceSet* set) { delete set; }

int32_t LastDeviceError() { return static_cast<int32_t>(g_last_error); }
