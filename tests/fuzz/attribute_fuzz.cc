// Any bytes as what a device's files hold, checked against independent oracles:
// - as an identity attribute: accepted exactly when four hex digits with at most one
//   newline, and then handed on upper-cased;
// - as the head of `descriptors`: accepted exactly when a whole device descriptor, and
//   then its little-endian fields as upper-case hex.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/linux/sysfs_usb.h"

namespace {

void CheckAttribute(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  bool valid = size == 4 || (size == 5 && text[4] == '\n');
  for (size_t i = 0; valid && i < 4; ++i) valid = std::isxdigit(static_cast<unsigned char>(text[i])) != 0;

  char digits[5] = "????";
  if (ParseHexAttribute(text, size, digits) != valid) std::abort();
  if (valid) {
    for (size_t i = 0; i < 4; ++i) {
      if (digits[i] != std::toupper(static_cast<unsigned char>(text[i]))) std::abort();
    }
    if (digits[4] != '\0') std::abort();
  }
}

void CheckDescriptor(const uint8_t* data, size_t size) {
  const bool valid = size >= 18 && data[1] == 1;
  UsbIdentity id;
  std::memset(&id, '?', sizeof id);
  if (ParseDeviceDescriptor(data, size, id) != valid) std::abort();
  if (!valid) return;
  char expected[16];
  std::snprintf(expected, sizeof expected, "%02X%02X%02X%02X%02X%02X", data[9], data[8], data[11], data[10], data[13],
                data[12]);
  char got[16];
  std::snprintf(got, sizeof got, "%.5s%.5s%.5s", id.vendor, id.product, id.revision);
  if (std::strcmp(expected, got) != 0) std::abort();
  if (id.vendor[4] != '\0' || id.product[4] != '\0' || id.revision[4] != '\0') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckAttribute(data, size);
  CheckDescriptor(data, size);
  return 0;
}
