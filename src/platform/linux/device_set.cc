#include "platform/linux/device_set.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/device_set.h"
#include "platform/linux/sysfs_usb.h"

// The device list in scan order, taken once; the Setup API's shape over it.
struct DeviceSet {
  std::string folder;
  std::vector<std::string> names;
  std::size_t selected = 0;
};

namespace {

int32_t g_last_error = 0;

}  // namespace

DeviceSet* OpenUsbDeviceSetAt(const char* listFolder) {
  DeviceSet* set = new DeviceSet{listFolder, {}, 0};
  int error = 0;
  if (!ListUsbDevices(listFolder, set->names, error)) {
    delete set;
    g_last_error = error;
    return nullptr;
  }
  return set;
}

DeviceSet* OpenPresentUsbDevices() { return OpenUsbDeviceSetAt(kUsbDeviceList); }

bool EnumDevice(DeviceSet* set, uint32_t index) {
  if (index >= set->names.size()) {
    g_last_error = kErrorNoMoreItems;
    return false;
  }
  set->selected = index;
  return true;
}

bool ReadHardwareIdProperty(DeviceSet* set, char* buffer, uint32_t size) {
  UsbIdentity id;
  if (!ReadUsbIdentity(set->folder, set->names[set->selected], id)) {
    g_last_error = ENODATA;  // no whole identity to describe the device by
    return false;
  }
  // The multi-string Windows keeps for a USB device: the ID with its revision, then without
  // it, then the closing NUL. Put together by hand: this runs once per device.
  char value[64];
  char* end = value;
  auto put = [&end](const char* text, std::size_t length) { end = std::copy(text, text + length, end); };
  for (const bool withRevision : {true, false}) {
    put("USB\\VID_", 8);
    put(id.vendor, 4);
    put("&PID_", 5);
    put(id.product, 4);
    if (withRevision) {
      put("&REV_", 5);
      put(id.revision, 4);
    }
    *end++ = '\0';
  }
  *end++ = '\0';
  const std::size_t length = static_cast<std::size_t>(end - value);
  if (length > size) {
    g_last_error = ENOBUFS;
    return false;
  }
  std::memcpy(buffer, value, length);
  return true;
}

void CloseDeviceSet(DeviceSet* set) { delete set; }

int32_t LastDeviceError() { return g_last_error; }
