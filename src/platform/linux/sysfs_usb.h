#pragma once

// The Linux view of USB devices in sysfs: which entries are devices, in what order, and
// what identity each reports.

#include <cstddef>
#include <string>
#include <vector>

constexpr const char* kUsbDeviceList = "/sys/bus/usb/devices";

// The entries listed in `listFolder` other than interfaces, in scan order. A missing
// folder is no devices; any other failure to list it is false, with errno in `error`.
bool ListUsbDevices(const char* listFolder, std::vector<std::string>& names, int& error);

// Whether `a` comes before `b` in scan order: by bus, the root hub "usbN"
// first, then by port path compared number by number ("1-2" before "1-10").
bool UsbDeviceNameLess(const std::string& a, const std::string& b);

// What names a USB device: vendor, product and revision as four upper-case hex digits each.
struct UsbIdentity {
  char vendor[5];
  char product[5];
  char revision[5];
};

// The standard USB device descriptor that heads a device's binary `descriptors` file.
constexpr std::size_t kDeviceDescriptorSize = 18;

// Reads the identity of the device `name` listed in `listFolder`: its `descriptors` file, or
// where the tree has none, its identity attributes. False when it reports none that is whole.
bool ReadUsbIdentity(const std::string& listFolder, const std::string& name, UsbIdentity& identity);

// Takes the identity from the head of `descriptors`: only a whole device descriptor
// (at least 18 bytes, descriptor type 1) counts.
bool ParseDeviceDescriptor(const unsigned char* data, std::size_t size, UsbIdentity& identity);

// Parses an identity attribute as the kernel writes it: exactly four hex digits
// and at most one newline. On success `digits` holds them upper-cased.
bool ParseHexAttribute(const char* data, std::size_t size, char (&digits)[5]);
