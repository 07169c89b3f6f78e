/*
 * Runs ScanUsbDevices against a fake platform and checks its output, its summary and the order of
 * its calls. A test fills fake::script with devices, answers and errors, calls Scan, then reads
 * fake::events, where each platform call left a line such as "enum 0" or "confirm ...". Script and
 * events are shared state, so a test that scans several times has to reset them between scans. The
 * last test checks FirstHardwareId directly, without the fake.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fake_platform_test.h"
#include "platform/confirm.h"
#include "scan/usb_scan.h"
#include "test_support.h"

namespace {

using Events = std::vector<std::string>;

const char kGantry[] = "USB\\VID_A7C2&PID_E1D0&REV_0100";
const char kBulk[] = "USB\\VID_A7C2&PID_0F13&REV_0100";
const char kSerial[] = "USB\\VID_6B1F&PID_7001&REV_0100";
const char kGantryPrompt[] = "confirm Do you to install (Gantry Surface Scanner)?";
const char kBulkPrompt[] = "confirm Do you to install (Standard Bulk-USB Driver)?";
const char kSerialPrompt[] = "confirm Do you to install (Standard Serial-Bridge Drivers)?";

class ScanTest : public FakePlatformTest {
 protected:
  // Runs the scan and returns what it wrote on standard output; *listRead, whether it says it
  // read the whole device list.
  static std::string Scan(bool* listRead = nullptr, RunSummary* run = nullptr) {
    // Descriptor 1 is captured before the scan starts, so that all the scan prints there lands in
    // the returned string.
    CaptureFd out(1);
    const RunSummary summary = ScanUsbDevices();
    if (listRead != nullptr) *listRead = summary.listRead;
    if (run != nullptr) *run = summary;
    return out.Take();
  }
  // The questions asked so far, in order; a device that was passed over shows by its prompt being
  // absent.
  static Events Prompts() { return fake::Events({"confirm"}); }
};

TEST_F(ScanTest, NoDeviceMeansNoQuestionAndNoOutput) {
  bool listRead = false;
  EXPECT_EQ(Scan(&listRead), "");
  EXPECT_TRUE(listRead);
  // Even an empty list takes one enumeration call, the one that reports the end, and the set is
  // closed after it.
  EXPECT_EQ(fake::events, (Events{"open", "enum 0", "close set"}));
}

TEST_F(ScanTest, UnopenableSetPrintsOneLineAndEnumeratesNothing) {
  const struct {
    int32_t code;
    const char* line;
  } cases[] = {
      {5, "SetupDiGetClassDevs failed, error 5\n"},
      {static_cast<int32_t>(0xE000020Bu), "SetupDiGetClassDevs failed, error -536870389\n"},
  };
  // The code is printed as a signed number: 0xE000020B is 3758096907, less 4294967296 gives
  // -536870389.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Without the reset the second row would still see the first row's "open" among its events.
    fake::Reset();
    fake::script.open_error = c.code;
    // Starts as true, so that the false below can only come from the scan.
    bool listRead = true;
    EXPECT_EQ(Scan(&listRead), c.line);
    EXPECT_FALSE(listRead) << "the closing line must not say no device was found";
    // No "close set" either: a set that did not open is not closed.
    EXPECT_EQ(fake::events, Events{"open"});
  }
}

TEST_F(ScanTest, EnumerationFailureStopsTheScanAfterEarlierDevicesWereOffered) {
  // Index 3 fails with 1784, so the serial bridge at index 4 is never reached, while the unknown
  // device at index 1 is passed over without ending the walk.
  fake::script.devices = {fake::WithIds({kGantry}), fake::WithIds({"USB\\VID_1111&PID_2222"}), fake::WithIds({kBulk}),
                          fake::Device{"", true, 1784}, fake::WithIds({kSerial})};
  fake::script.answers = {Answer::kNo, Answer::kNo};
  bool listRead = true;
  EXPECT_EQ(Scan(&listRead), "SetupDiEnumDeviceInfo failed, error 1784\n");
  EXPECT_FALSE(listRead);
  EXPECT_EQ(Prompts(), (Events{kGantryPrompt, kBulkPrompt}));
  EXPECT_EQ(fake::Events({"enum"}), (Events{"enum 0", "enum 1", "enum 2", "enum 3"}));
}

TEST_F(ScanTest, DevicesWithoutAPropertyAreSkippedSilently) {
  fake::Device missing;
  missing.readable = false;
  fake::script.devices = {missing, fake::WithIds({kBulk})};
  fake::script.answers = {Answer::kNo};
  EXPECT_EQ(Scan(), "");
  // Device 0 is still asked for its property; its failure leads on to device 1 instead of ending
  // the scan.
  EXPECT_EQ(fake::Events({"read"}), (Events{"read 0", "read 1"}));
  EXPECT_EQ(Prompts(), Events{kBulkPrompt});
}

// A composite device's list runs past the 100 bytes: its first ID is still matched (cut to
// fit); what lies past the buffer never is.
TEST_F(ScanTest, AListLongerThanTheBufferIsMatchedByItsFirstIdCutToFit) {
  // At most 10 of the fragment's 17 bytes lie within the first 100, too few to match.
  const std::string fragmentAtTheEnd = std::string(90, 'X') + "VID_6B1F&PID_7001";  // 107 bytes alone
  fake::script.devices = {fake::WithIds({kGantry, std::string(70, 'X')}),
                          fake::WithIds({"USB\\VID_1111&PID_2222", std::string(70, 'X'), kBulk}),
                          fake::WithIds({fragmentAtTheEnd})};
  // Guards the test itself: a list that fitted the buffer would prove nothing about cutting.
  ASSERT_GT(fake::script.devices[0].property.size(), 100u);
  fake::script.answers = {Answer::kNo};
  EXPECT_EQ(Scan(), "");
  EXPECT_EQ(Prompts(), Events{kGantryPrompt});
}

TEST_F(ScanTest, OnlyTheFirstIdOfTheListCounts) {
  // Each device carries a gantry ID in second place; asking about the gantry would mean the walk
  // went past the first ID.
  fake::script.devices = {fake::WithIds({"USB\\VID_1111&PID_2222&REV_0001", "USB\\VID_A7C2&PID_E1D0"}),
                          fake::WithIds({kSerial, kGantry})};
  fake::script.answers = {Answer::kNo};
  Scan();
  EXPECT_EQ(Prompts(), Events{kSerialPrompt});
}

TEST_F(ScanTest, DevicesAreOfferedInEnumerationOrderAndEachKindOnce) {
  fake::script.devices = {fake::WithIds({kBulk}), fake::WithIds({kGantry}), fake::WithIds({kBulk}),
                          fake::WithIds({kGantry})};
  // One kind is accepted and one declined, to show that either answer settles the kind: devices 2
  // and 3 are read but raise no second question.
  fake::script.answers = {Answer::kYes, Answer::kNo};
  EXPECT_EQ(Scan(), "");
  // The installer is started and waited for before device 1 is read, so two installers never
  // overlap here.
  EXPECT_EQ(fake::Events({"confirm", "start", "wait", "read"}),
            (Events{"read 0", kBulkPrompt, "start installBulkDriver.bat", "wait installBulkDriver.bat", "read 1",
                    kGantryPrompt, "read 2", "read 3"}));
}

TEST_F(ScanTest, PropertyWithoutAnyNulNeverLeadsPastTheBuffer) {
  // 100 bytes, no terminator, a fragment that only the byte past the end would complete.
  std::string raw(83, 'X');
  // 83 and 17 bytes fill all 100, so the final 0 sits in the last byte, the one the terminator
  // takes; what remains ends in PID_E1D and names no kind.
  raw += "VID_A7C2&PID_E1D0";
  ASSERT_EQ(raw.size(), 100u);
  fake::Device device;
  device.property = raw;
  // A short read with no terminator must not be completed by the previous device's bytes.
  fake::Device shorter;
  // These 16 bytes lack just the final 0, and the device before it leaves a 0 at offset 16, right
  // where it would complete the ID. The order of the list below therefore matters.
  shorter.property = "VID_A7C2&PID_E1D";
  fake::script.devices = {fake::WithIds({std::string(16, 'Y') + "0"}), shorter, device, fake::WithIds({kBulk})};
  fake::script.answers = {Answer::kNo};
  EXPECT_EQ(Scan(), "");
  EXPECT_EQ(Prompts(), Events{kBulkPrompt});
}

// A wait for an installer that fails: whether it still runs cannot be told, so nothing more is
// asked, of this device's other kinds or of a later device, and the scan returns for main to end.
TEST_F(ScanTest, AFailedWaitEndsTheWalkAndTheScan) {
  // One ID holds the fragments of two kinds, so the bulk driver would be the next question for the
  // same device.
  fake::script.devices = {fake::WithIds({"USB\\VID_A7C2&PID_E1D0&VID_A7C2&PID_0F13"}), fake::WithIds({kSerial})};
  fake::script.answers = {Answer::kYes};
  fake::script.wait_errors = {"installGantryScanner.bat"};
  RunSummary run;
  EXPECT_EQ(Scan(nullptr, &run), "");
  EXPECT_TRUE(run.listRead) << "the list itself was read";
  EXPECT_EQ(KindsWith(run, Outcome::kNotWaited), std::vector<std::string>{"Gantry Surface Scanner"});
  EXPECT_EQ(Prompts(), Events{kGantryPrompt});
  // The failed wait still closes the installer and then the set, and there is no "read 1".
  EXPECT_EQ(fake::Events({"read", "wait", "close"}),
            (Events{"read 0", "wait installGantryScanner.bat", "close installGantryScanner.bat", "close set"}));
}

TEST(FirstHardwareId, EndsWithinTheBuffer) {
  char buffer[HardwareIdBufferSize];
  std::fill(buffer, buffer + sizeof buffer, 'A');
  // With no NUL in the buffer the last byte is given up for one, hence one A fewer than the size.
  EXPECT_EQ(std::string(FirstHardwareId(buffer)), std::string(HardwareIdBufferSize - 1, 'A'));
  // Seven bytes: two letters, the NUL and REST. What follows the NUL must not show up in the
  // result.
  std::memcpy(buffer, "ID\0REST", 7);
  EXPECT_EQ(std::string(FirstHardwareId(buffer)), "ID");
}

}  // namespace
