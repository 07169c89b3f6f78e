#include "platform/device_set-linux.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/device_set.h"
#include "platform/sysfs_usb.h"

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
  if (!ReadUsbIdentity(set->folder + "/" + set->names[set->selected], id)) {
    g_last_error = ENODATA;  // no whole identity to describe the device by
    return false;
  }
  // The multi-string Windows keeps for a USB device: the ID with its revision,
  // then without it, then the closing NUL.
  char value[64];
  const int length = std::snprintf(value, sizeof value, "USB\\VID_%s&PID_%s&REV_%s%cUSB\\VID_%s&PID_%s%c%c", id.vendor,
                                   id.product, id.revision, '\0', id.vendor, id.product, '\0', '\0');
  if (length < 0 || static_cast<uint32_t>(length) > size) {
    g_last_error = ENOBUFS;
    return false;
  }
  std::memcpy(buffer, value, static_cast<std::size_t>(length));
  return true;
}

void CloseDeviceSet(DeviceSet* set) { delete set; }

int32_t LastDeviceError() { return g_last_error; }
