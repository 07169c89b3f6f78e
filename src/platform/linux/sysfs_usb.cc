#include "platform/linux/sysfs_usb.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <limits.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Where a list entry stands in scan order, worked out once per entry, with no allocation
// beyond the name: a port path deeper than USB allows is of no known form.
struct NameKey {
  std::string name;
  bool parsed = false;
  unsigned long bus = 0;
  unsigned long ports[16] = {};
  std::size_t depth = 0;  // 0 for the root hub
};

// Reads a decimal number of at most nine digits; hostile names stay bounded.
bool ReadNumber(const char*& p, unsigned long& value) {
  const char* start = p;
  value = 0;
  while (*p >= '0' && *p <= '9' && p - start < 9) value = value * 10 + static_cast<unsigned long>(*p++ - '0');
  return p != start && !(*p >= '0' && *p <= '9');
}

NameKey KeyOf(const std::string& name) {
  NameKey key;
  key.name = name;
  const char* p = name.c_str();
  if (std::strncmp(p, "usb", 3) == 0) {
    p += 3;
    key.parsed = ReadNumber(p, key.bus) && *p == '\0';
    return key;
  }
  if (!ReadNumber(p, key.bus) || *p != '-') return key;
  do {
    ++p;
    unsigned long port = 0;
    if (key.depth == std::size(key.ports) || !ReadNumber(p, port)) return key;
    key.ports[key.depth++] = port;
  } while (*p == '.');
  key.parsed = *p == '\0';
  return key;
}

void HexWord(unsigned value, char (&digits)[5]) {
  static const char kHex[] = "0123456789ABCDEF";
  for (int i = 3; i >= 0; --i, value >>= 4) digits[i] = kHex[value & 0xF];
  digits[4] = '\0';
}

// One bounded read of a small file. A huge file costs one short read, a folder fails to
// read, and a FIFO cannot block a non-blocking read. -1 on failure, with errno.
ssize_t ReadHead(int folder, const char* name, void* data, std::size_t size) {
  const int fd = openat(folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  ssize_t n;
  do n = read(fd, data, size);
  while (n < 0 && errno == EINTR);
  const int error = errno;
  close(fd);
  errno = error;
  return n;
}

// Trees without the binary descriptor: the three attributes, all opened relative to one
// handle on the device's folder so that they describe the same device.
bool ReadIdentityAttributes(const char* device, UsbIdentity& identity) {
  const int folder = open(device, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  auto attribute = [folder](const char* name, char(&digits)[5]) {
    char data[8];
    const ssize_t n = ReadHead(folder, name, data, sizeof data);
    return n >= 0 && ParseHexAttribute(data, static_cast<std::size_t>(n), digits);
  };
  const bool ok = attribute("idVendor", identity.vendor) && attribute("idProduct", identity.product) &&
                  attribute("bcdDevice", identity.revision);
  close(folder);
  return ok;
}

bool KeyLess(const NameKey& a, const NameKey& b) {
  // Names of no known form go last, by name, so the order stays the same.
  if (a.parsed != b.parsed) return a.parsed;
  if (!a.parsed) return a.name < b.name;
  if (a.bus != b.bus) return a.bus < b.bus;
  if (std::lexicographical_compare(a.ports, a.ports + a.depth, b.ports, b.ports + b.depth)) return true;
  if (std::lexicographical_compare(b.ports, b.ports + b.depth, a.ports, a.ports + a.depth)) return false;
  return a.name < b.name;
}

}  // namespace

bool UsbDeviceNameLess(const std::string& a, const std::string& b) { return KeyLess(KeyOf(a), KeyOf(b)); }

bool ListUsbDevices(const char* listFolder, std::vector<std::string>& names, int& error) {
  names.clear();
  DIR* dir = opendir(listFolder);
  if (dir == nullptr) {
    if (errno == ENOENT) return true;  // no USB support
    error = errno;
    return false;
  }
  std::vector<NameKey> entries;
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    // Interfaces ("1-1:1.0") sit beside the devices but are not devices. Any other
    // entry without an identity fails its identity read and is skipped then,
    // which saves looking into every entry twice.
    if (entry->d_name[0] != '.' && std::strchr(entry->d_name, ':') == nullptr) entries.push_back(KeyOf(entry->d_name));
    errno = 0;
  }
  error = errno;
  closedir(dir);
  if (error != 0) return false;
  std::sort(entries.begin(), entries.end(), KeyLess);
  names.reserve(entries.size());
  for (NameKey& entry : entries) names.push_back(std::move(entry.name));
  return true;
}

// The device descriptor holds vendor, product and revision: one read gives all three from
// the one device, so a device unplugged between reads cannot lend half its identity to the
// next one in its port.
bool ReadUsbIdentity(const std::string& listFolder, const std::string& name, UsbIdentity& identity) {
  // The path is put together in place: a scan makes no allocation per device.
  static constexpr char kDescriptors[] = "/descriptors";
  char path[PATH_MAX];
  if (listFolder.size() + 1 + name.size() + sizeof kDescriptors > sizeof path) return false;
  char* end = std::copy(listFolder.begin(), listFolder.end(), path);
  *end++ = '/';
  end = std::copy(name.begin(), name.end(), end);
  std::memcpy(end, kDescriptors, sizeof kDescriptors);
  unsigned char head[kDeviceDescriptorSize];
  const ssize_t n = ReadHead(AT_FDCWD, path, head, sizeof head);
  // Where it is missing, or this user may not read it, the attributes still tell.
  if (n == -1 && (errno == ENOENT || errno == EACCES || errno == EPERM)) {
    *end = '\0';
    return ReadIdentityAttributes(path, identity);
  }
  return n >= 0 && ParseDeviceDescriptor(head, static_cast<std::size_t>(n), identity);
}

bool ParseDeviceDescriptor(const unsigned char* data, std::size_t size, UsbIdentity& identity) {
  constexpr unsigned char kDeviceDescriptorType = 1;
  if (size < kDeviceDescriptorSize || data[1] != kDeviceDescriptorType) return false;
  // Multi-byte fields are little-endian, as on the bus.
  auto word = [data](std::size_t at) { return static_cast<unsigned>(data[at] | data[at + 1] << 8); };
  HexWord(word(8), identity.vendor);
  HexWord(word(10), identity.product);
  HexWord(word(12), identity.revision);
  return true;
}

bool ParseHexAttribute(const char* data, std::size_t size, char (&digits)[5]) {
  if (size == 5 && data[4] == '\n') size = 4;
  if (size != 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    const char c = data[i];
    if (c >= '0' && c <= '9') {
      digits[i] = c;
    } else if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) {
      digits[i] = static_cast<char>(c & ~0x20);
    } else {
      return false;
    }
  }
  digits[4] = '\0';
  return true;
}
