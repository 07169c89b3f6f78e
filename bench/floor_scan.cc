// The least work any scan of the USB devices can do, as yardsticks for the tool's own run
// time: list the devices and read, for each one, either its three identity attributes
// (`floor_scan attributes`) or the head of its binary descriptor file (`floor_scan descriptors`).
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

volatile unsigned long bytes = 0;  // what was read must count, or it could be skipped

void ReadOnce(const char* device, const char* file, std::size_t size) {
  char path[512];
  std::snprintf(path, sizeof path, "/sys/bus/usb/devices/%s/%s", device, file);
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return;
  char data[32];
  const ssize_t n = read(fd, data, size);
  if (n > 0) bytes = bytes + static_cast<unsigned long>(n);
  close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  const bool descriptors = argc > 1 && std::strcmp(argv[1], "descriptors") == 0;
  DIR* dir = opendir("/sys/bus/usb/devices");
  if (dir == nullptr) return 0;
  while (const dirent* entry = readdir(dir)) {
    // Interfaces ("1-1:1.0") are not devices; any scan can tell that from the name.
    if (entry->d_name[0] == '.' || std::strchr(entry->d_name, ':') != nullptr) continue;
    if (descriptors) {
      ReadOnce(entry->d_name, "descriptors", 18);
    } else {
      for (const char* attribute : {"idVendor", "idProduct", "bcdDevice"}) ReadOnce(entry->d_name, attribute, 8);
    }
  }
  closedir(dir);
  return 0;
}
