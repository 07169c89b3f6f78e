/*
 * Builds small sysfs-like trees in a temporary folder and checks the device set read from them:
 * which entries count, in what order, and what hardware ID each gives. Most tests create entries
 * with Device and Write, then call Read, which opens the set, walks it by index and closes it.
 * Identity comes from a device's binary descriptors file, or from its three text attributes where
 * that file is absent or may not be read. Two tests need no tree and check the descriptor parser
 * and the name order directly.
 */
#include "platform/linux/device_set.h"
#include "platform/linux/sysfs_usb.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/device_set.h"
#include "test_support.h"

namespace {

// A throw-away sysfs-like tree: devices are folders holding attribute files.
class SysfsTree : public testing::Test {
 protected:
  void SetUp() override {
    root_ = folder_.path().string();
    // The list is a folder below the root, so a test can also name a path beside it that does not
    // exist.
    list_ = root_ + "/devices";
    ASSERT_EQ(mkdir(list_.c_str(), 0755), 0);
  }

  void Write(const std::string& relative, const std::string& content) { WriteFile(list_ + "/" + relative, content); }
  void Device(const std::string& name, const char* vendor, const char* product, const char* revision) {
    ASSERT_EQ(mkdir((list_ + "/" + name).c_str(), 0755), 0);
    // A null leaves the attribute file out altogether, which is a different case from a file with
    // nothing in it.
    if (vendor) Write(name + "/idVendor", vendor);
    if (product) Write(name + "/idProduct", product);
    if (revision) Write(name + "/bcdDevice", revision);
  }

  // Every device of the set as (index, first hardware ID or "<unreadable>").
  std::vector<std::string> Read() {
    std::vector<std::string> seen;
    DeviceSet* set = OpenUsbDeviceSetAt(list_.c_str());
    // EXPECT and a plain return, since gtest's ASSERT macros work only in functions that return
    // void.
    EXPECT_NE(set, nullptr);
    if (set == nullptr) return seen;
    uint32_t index = 0;
    for (; EnumDevice(set, index); ++index) {
      char buffer[100];
      // EnumDevice picks the device and the read then works on that one. An unreadable device
      // keeps its place in the result, so positions still match the tree.
      seen.push_back(ReadHardwareIdProperty(set, buffer, sizeof buffer) ? std::string(buffer) : "<unreadable>");
    }
    // Tells a walk that reached the end from one that broke off on an error. It is asked before
    // the set is closed, while the loop's last failure is still the latest.
    EXPECT_EQ(LastDeviceError(), kErrorNoMoreItems);
    CloseDeviceSet(set);
    return seen;
  }

  TempFolder folder_;
  std::string root_;
  std::string list_;
};

TEST_F(SysfsTree, DevicesComeInBusAndPortOrderWithoutInterfaces) {
  const char* const names[] = {"2-1", "1-10", "usb2", "1-2", "1-1.2", "usb1", "1-1"};
  // The product number is the index in this array, so each ID in the result tells which name it
  // came from: PID_0005 is names[5], "usb1".
  for (int i = 0; i < 7; ++i) {
    char product[5];
    snprintf(product, sizeof product, "%04d", i);
    Device(names[i], "abcd\n", product, "0100\n");
  }
  Device("1-1:1.0", "abcd\n", "9999\n", "0100\n");  // an interface, even one that looks like a device
  Device("1-3", nullptr, nullptr, nullptr);         // no identity: listed, but never read as a device
  // Ports compare as numbers: 1-10 comes after 1-2 and 1-3, where plain text order would put it
  // before them. A bus's usbN entry leads its ports.
  EXPECT_EQ(Read(), (std::vector<std::string>{
                        "USB\\VID_ABCD&PID_0005&REV_0100",  // usb1
                        "USB\\VID_ABCD&PID_0006&REV_0100",  // 1-1
                        "USB\\VID_ABCD&PID_0004&REV_0100",  // 1-1.2
                        "USB\\VID_ABCD&PID_0003&REV_0100",  // 1-2
                        "<unreadable>",                     // 1-3
                        "USB\\VID_ABCD&PID_0001&REV_0100",  // 1-10
                        "USB\\VID_ABCD&PID_0002&REV_0100",  // usb2
                        "USB\\VID_ABCD&PID_0000&REV_0100",  // 2-1
                    }));
}

TEST_F(SysfsTree, PropertyIsTheMultiStringWindowsWrites) {
  Device("3-4", "a7c2\n", "e1d0\n", "0a01\n");
  DeviceSet* set = OpenUsbDeviceSetAt(list_.c_str());
  ASSERT_NE(set, nullptr);
  // The property read takes no index, so the device has to be selected here first.
  ASSERT_TRUE(EnumDevice(set, 0));
  char buffer[100];
  ASSERT_TRUE(ReadHardwareIdProperty(set, buffer, sizeof buffer));
  // The longer ID with its NUL takes 31 bytes, the shorter one 22, and the NUL that ends the list
  // makes 54; sizeof counts them all.
  const char expected[] = "USB\\VID_A7C2&PID_E1D0&REV_0A01\0USB\\VID_A7C2&PID_E1D0\0";  // + the literal's NUL
  EXPECT_EQ(std::string(buffer, sizeof expected), std::string(expected, sizeof expected));
  // The same 53 bytes must fit a buffer of that size exactly, and not one byte less.
  EXPECT_TRUE(ReadHardwareIdProperty(set, buffer, sizeof expected));
  // A buffer one byte short makes the read fail instead of giving a cut list.
  EXPECT_FALSE(ReadHardwareIdProperty(set, buffer, sizeof expected - 1));
  EXPECT_EQ(LastDeviceError(), ENOBUFS) << "an errno value, as every failure of this layer";
  EXPECT_FALSE(EnumDevice(set, 1));
  EXPECT_EQ(LastDeviceError(), kErrorNoMoreItems);
  CloseDeviceSet(set);
}

TEST_F(SysfsTree, BadAttributesMakeOnlyThatDeviceUnreadable) {
  const char kFound[] = "USB\\VID_A7C2&PID_E1D0&REV_0100";
  // Split after \0 because "\02" would be read as a single octal escape; the length 5 keeps the
  // NUL inside the string.
  const std::string kNul(
      "a7\0"
      "2\n",
      5);
  const struct {
    const char* name;
    std::string vendor;
    std::string revision;  // "-": no such attribute; "folder": a folder in its place
    const char* expected;
  } cases[] = {
      {"no revision", "a7c2\n", "-", "<unreadable>"},
      {"no newline is fine", "a7c2", "0100", kFound},
      {"three digits", "a7c\n", "0100\n", "<unreadable>"},
      {"five digits", "a7c20\n", "0100\n", "<unreadable>"},
      {"five bytes with no newline", "a7c20", "0100\n", "<unreadable>"},
      {"not hex", "a7g2\n", "0100\n", "<unreadable>"},
      {"empty", "", "0100\n", "<unreadable>"},
      {"a NUL inside", kNul, "0100\n", "<unreadable>"},
      {"two newlines", "a7c2\n\n", "0100\n", "<unreadable>"},
      {"upper case is fine too", "A7C2\n", "0100\n", kFound},
      {"a folder in place of a file", "a7c2\n", "folder", "<unreadable>"},
      {"huge", "a7c2\n", std::string(1 << 20, '0'), "<unreadable>"},
  };
  // Names run from 1-1 to 1-12 and the set sorts ports as numbers, so the result comes back in
  // table order.
  std::vector<std::string> expected;
  int port = 1;
  for (const auto& c : cases) {
    const std::string name = "1-" + std::to_string(port++);
    // The product is good in each row, so the vendor or the revision alone decides the outcome.
    Device(name, nullptr, "e1d0\n", nullptr);
    Write(name + "/idVendor", c.vendor);
    if (c.revision == "folder") {
      ASSERT_EQ(mkdir((list_ + "/" + name + "/bcdDevice").c_str(), 0755), 0);
    } else if (c.revision != "-") {
      Write(name + "/bcdDevice", c.revision);
    }
    expected.push_back(std::string(c.name) + ": " + c.expected);
  }
  std::vector<std::string> seen = Read();
  // Puts the row's name before each result, so that a mismatch names its case. Both bounds are
  // needed: a result of the wrong length must reach the comparison below, not run past the table.
  for (std::size_t i = 0; i < seen.size() && i < std::size(cases); ++i)
    seen[i] = std::string(cases[i].name) + ": " + seen[i];
  EXPECT_EQ(seen, expected);
}

// A device descriptor as the kernel's `descriptors` file begins: little-endian fields.
std::string Descriptor(unsigned vendor, unsigned product, unsigned revision, unsigned char type = 1) {
  std::string d(kDeviceDescriptorSize, '\0');
  d[0] = 18;
  d[1] = static_cast<char>(type);
  const unsigned words[] = {vendor, product, revision};
  for (int i = 0; i < 3; ++i) {
    // Low byte first, from offset 8: vendor 0xA7C2 puts C2 at 8 and A7 at 9, the product follows
    // at 10 and the revision at 12.
    d[8 + 2 * i] = static_cast<char>(words[i] & 0xFF);
    d[9 + 2 * i] = static_cast<char>(words[i] >> 8);
  }
  return d;
}

// A descriptors file that is there but short, of another type or not a regular descriptor gives no
// identity, even with good attributes beside it; falling back would show as 1111:2222.
TEST_F(SysfsTree, IdentityComesFromTheDeviceDescriptorAlone) {
  const std::string good = Descriptor(0xa7c2, 0xe1d0, 0x0a01);
  const char kFound[] = "USB\\VID_A7C2&PID_E1D0&REV_0A01";
  const struct {
    const char* name;
    std::string descriptors;  // "folder" and "fifo" stand for those in its place
    bool attributes;          // the three attributes too, naming another device
    const char* expected;
  } cases[] = {
      {"a whole descriptor, no attributes", good, false, kFound},
      {"a large file with a good head", good + std::string(70000, '\x09'), false, kFound},
      {"attributes that disagree are not read", good, true, kFound},
      {"one byte short", good.substr(0, 17), true, "<unreadable>"},
      {"empty", "", true, "<unreadable>"},
      {"a configuration descriptor first", Descriptor(0xa7c2, 0xe1d0, 0x0a01, 2), true, "<unreadable>"},
      {"a folder in its place", "folder", true, "<unreadable>"},
      {"a FIFO in its place", "fifo", true, "<unreadable>"},
  };
  std::vector<std::string> expected;
  int port = 1;
  for (const auto& c : cases) {
    const std::string name = "1-" + std::to_string(port++);
    Device(name, c.attributes ? "1111\n" : nullptr, c.attributes ? "2222\n" : nullptr,
           c.attributes ? "0100\n" : nullptr);
    const std::string path = list_ + "/" + name + "/descriptors";
    if (c.descriptors == "folder") {
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    } else if (c.descriptors == "fifo") {
      // Nobody writes to this FIFO, so a reader that opened it in blocking mode would hang here
      // instead of finding no descriptor.
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    } else {
      Write(name + "/descriptors", c.descriptors);
    }
    expected.push_back(c.expected);
  }
  EXPECT_EQ(Read(), expected);
}

// One read per device: vendor, product and revision come from the same bytes, read once. A
// FIFO holding one descriptor can be read just once; a second read finds nothing.
TEST_F(SysfsTree, TheDescriptorIsReadOnceForTheWholeIdentity) {
  // The attributes name another device, so an identity pieced together from both sources would
  // show.
  Device("1-1", "1111\n", "2222\n", "0100\n");
  const std::string path = list_ + "/1-1/descriptors";
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  // Held open for writing, so that a read after the descriptor finds no end, only no data.
  const int fifo = open(path.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fifo, 0);
  const std::string descriptor = Descriptor(0xa7c2, 0xe1d0, 0x0a01);
  // The descriptor has to be in the FIFO before Read runs, as nothing adds to it later.
  ASSERT_EQ(write(fifo, descriptor.data(), descriptor.size()), static_cast<ssize_t>(descriptor.size()));
  EXPECT_EQ(Read(), std::vector<std::string>{"USB\\VID_A7C2&PID_E1D0&REV_0A01"});
  close(fifo);
}

// The kernel makes `descriptors` readable by all, but a hardened system may not: a user then
// still sees the device by its attributes.
TEST_F(SysfsTree, ADescriptorsFileTheUserMayNotReadGivesWayToTheAttributes) {
  Device("1-1", "a7c2\n", "e1d0\n", "0100\n");
  // Descriptor and attributes name different devices, so the ID that comes back tells which source
  // was used.
  Write("1-1/descriptors", Descriptor(0x1111, 0x2222, 0x0100));
  ASSERT_EQ(chmod((list_ + "/1-1/descriptors").c_str(), 0), 0);
  // The other user needs search permission on the root folder to get to the list inside it.
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  // Root reads every file: the read is made as nobody.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Groups are dropped first and the user last: once the user ID is no longer root, the process
    // may not change its groups. A run that is not root skips this, since mode 0 shuts out the
    // owner too.
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)) {
      _exit(2);
    }
    DeviceSet* set = OpenUsbDeviceSetAt(list_.c_str());
    char buffer[100] = {};
    const bool read = set != nullptr && EnumDevice(set, 0) && ReadHardwareIdProperty(set, buffer, sizeof buffer);
    // The child reports by exit code only, 0 for the right ID, 1 for a wrong or failed read, 2
    // when it could not change user. _exit keeps it from running the test program's own exit
    // handlers.
    _exit(read && std::string(buffer) == "USB\\VID_A7C2&PID_E1D0&REV_0100" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(ParseDeviceDescriptor, FieldsAreLittleEndianHex) {
  // Offsets 8 to 13 hold the identity: c2 a7 reads as A7C2, 0f 00 as 000F with its zeros kept, 99
  // ab as AB99.
  const unsigned char head[18] = {18, 1, 0x00, 0x02, 0, 0, 0, 64, 0xc2, 0xa7, 0x0f, 0x00, 0x99, 0xab, 1, 2, 3, 1};
  UsbIdentity id;
  ASSERT_TRUE(ParseDeviceDescriptor(head, sizeof head, id));
  EXPECT_EQ(std::string(id.vendor) + std::string(id.product) + std::string(id.revision), "A7C2000FAB99");
}

TEST_F(SysfsTree, MissingListIsEmptyButAnUnreadableOneFails) {
  // An absent list opens as a set with no devices, so it must not be taken for a failure.
  DeviceSet* set = OpenUsbDeviceSetAt((root_ + "/absent").c_str());
  ASSERT_NE(set, nullptr);
  EXPECT_FALSE(EnumDevice(set, 0));
  EXPECT_EQ(LastDeviceError(), kErrorNoMoreItems);
  CloseDeviceSet(set);

  Write("not-a-folder", "x");
  // A path that exists but is no folder does fail, with a null set and the errno value kept for
  // the caller.
  EXPECT_EQ(OpenUsbDeviceSetAt((list_ + "/not-a-folder").c_str()), nullptr);
  EXPECT_EQ(LastDeviceError(), ENOTDIR);
}

TEST_F(SysfsTree, StrangeEntriesNeverReadAsDevices) {
  Device("1-1", "a7c2\n", "e1d0\n", "0100\n");
  // Following this link fails because it leads to itself, the next because its target does not
  // exist; both entries are still listed.
  ASSERT_EQ(symlink("1-loop", (list_ + "/1-loop").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (list_ + "/1-dangling").c_str()), 0);
  ASSERT_EQ(symlink("1-1", (list_ + "/1-5").c_str()), 0);  // a link to a device is a device
  Write("1-plain", "a7c2\n");
  ASSERT_EQ(mkdir((list_ + "/1-empty").c_str(), 0755), 0);
  // Links to a device are devices; the rest come last, by name, and cannot be read.
  EXPECT_EQ(Read(), (std::vector<std::string>{"USB\\VID_A7C2&PID_E1D0&REV_0100", "USB\\VID_A7C2&PID_E1D0&REV_0100",
                                              "<unreadable>", "<unreadable>", "<unreadable>", "<unreadable>"}));
}

TEST(UsbDeviceNameLess, OrdersByBusThenPortNumbers) {
  std::vector<std::string> names = {"x",     "10-1", "2-1", "1-1.10", "1-1.2", "1-1",
                                    "usb10", "usb1", "1-9", "usb",    "1-",    "9999999999-1"};
  std::sort(names.begin(), names.end(), UsbDeviceNameLess);
  // usb1 stands for bus 1 itself and precedes its ports, and 1-1.2 precedes 1-1.10 by number. The
  // last four do not count as device names and follow in text order; 9999999999 is too large for a
  // 32-bit bus number, and its place after "1-" shows that it is not ranked as a bus.
  EXPECT_EQ(names, (std::vector<std::string>{"usb1", "1-1", "1-1.2", "1-1.10", "1-9", "2-1", "usb10", "10-1", "1-",
                                             "9999999999-1", "usb", "x"}));
}

}  // namespace
