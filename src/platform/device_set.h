#pragma once

#include <cstdint>

// The present USB devices, taken once when the set is opened. Each platform
// defines DeviceSet; callers only pass it back.
struct DeviceSet;

// LastDeviceError() speaks the platform's own codes: Windows error codes on Windows, errno
// values on Linux. One code is common to both, because the scan tells it apart: past the last
// device, EnumDevice reports Windows' ERROR_NO_MORE_ITEMS, a value no errno has.
constexpr int32_t kErrorNoMoreItems = 259;

// Null on failure, with the reason in LastDeviceError().
DeviceSet* OpenPresentUsbDevices();

// Selects the device at `index` for ReadHardwareIdProperty. False when there is
// none; LastDeviceError() is then kErrorNoMoreItems past the end, else a failure.
bool EnumDevice(DeviceSet* set, uint32_t index);

// Reads the selected device's hardware IDs as a multi-string (each ID ended by a
// NUL, one more NUL after the last). False when the device has none. A list longer
// than `size` bytes, terminators included (a composite device's), is handed over as
// its first ID alone, cut to fit: only the first ID is matched anyway.
bool ReadHardwareIdProperty(DeviceSet* set, char* buffer, uint32_t size);

// The scan is done with the set. Linux releases it; Windows leaves the Setup API's device
// information list open until the process ends, which frees it.
void CloseDeviceSet(DeviceSet* set);

// The error of the device call that failed last; read it before any other call.
int32_t LastDeviceError();
