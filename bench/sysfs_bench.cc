// The Linux device layer over a generated tree: listing, ordering and reading the
// identity of every device.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/device_set.h"
#include "platform/linux/device_set.h"
#include "platform/linux/sysfs_usb.h"
#include "scan/usb_scan.h"

namespace {

// A list folder of `count` devices, each a folder with the three identity attributes and
// the binary descriptor file, as the kernel shows them.
std::string MakeTree(int count) {
  char folder[] = "/tmp/usboffer-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) std::abort();
  for (int i = 0; i < count; ++i) {
    const std::string device = std::string(folder) + "/1-" + std::to_string(i + 1);
    mkdir(device.c_str(), 0755);
    std::ofstream(device + "/idVendor") << "1234\n";
    std::ofstream(device + "/idProduct") << "abcd\n";
    std::ofstream(device + "/bcdDevice") << "0100\n";
    std::ofstream(device + "/descriptors", std::ios::binary)
        << std::string("\x12\x01\x00\x02\x00\x00\x00\x40\x34\x12\xcd\xab\x00\x01\x01\x02\x03\x01", 18);
  }
  return folder;
}

void SysfsScan(benchmark::State& state) {
  const int devices = static_cast<int>(state.range(0));
  const std::string tree = MakeTree(devices);
  for (auto _ : state) {
    DeviceSet* set = OpenUsbDeviceSetAt(tree.c_str());
    char buffer[HardwareIdBufferSize];
    for (uint32_t i = 0; EnumDevice(set, i); ++i) {
      benchmark::DoNotOptimize(ReadHardwareIdProperty(set, buffer, sizeof buffer));
    }
    CloseDeviceSet(set);
  }
  state.SetItemsProcessed(state.iterations() * devices);
  std::error_code error;
  std::filesystem::remove_all(tree, error);
}
BENCHMARK(SysfsScan)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
