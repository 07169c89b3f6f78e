#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "devices/supported_devices.h"
#include "fake_platform_test.h"
#include "offer/offer_installers.h"
#include "platform/confirm.h"
#include "test_support.h"

namespace {

using Events = std::vector<std::string>;

class OfferTest : public FakePlatformTest {
 protected:
  static Events Asked() { return fake::Events({"confirm", "start"}); }
};

struct RowCase {
  const char* hardware_id;
  const char* prompt;
  const char* command;
};

// Each kind as a device reports it: the prompt it brings and the script Yes runs.
const RowCase kRows[] = {
    {"USB\\VID_A7C2&PID_E1D0&REV_0100", "Do you to install (Gantry Surface Scanner)?", "installGantryScanner.bat"},
    {"USB\\VID_A7C2&PID_E1D1&REV_0001", "Do you to install (Tarvex Carving Machine)?", "installQuennaCarver.bat"},
    {"USB\\VID_3E91&PID_0C40&REV_0200", "Do you to install (Morvish 2.3 Drivers)?", "installZelbaImager.bat"},
    {"USB\\VID_6B1F&PID_5D20&REV_0100", "Do you to install (Basic Contour Reader Board)?",
     "installBasicContourReader.bat"},
    {"USB\\VID_6B1F&PID_5D21&REV_0100", "Do you to install (KX4 Reader Board)?", "installKX4Reader.bat"},
    {"USB\\VID_A7C2&PID_0F13&REV_0000", "Do you to install (Standard Bulk-USB Driver)?", "installBulkDriver.bat"},
    {"USB\\VID_6B1F&PID_7001&REV_0300", "Do you to install (Standard Serial-Bridge Drivers)?",
     "installSerialBridge.bat"},
    {"USB\\VID_6B1F&PID_5D22&REV_0100", "Do you to install (Camera/Load Analyzer)?", "installLoadViewer.bat"},
};

TEST_F(OfferTest, EachKindBringsItsPromptAndYesRunsItsInstaller) {
  // A kind added to the table must not go untested here.
  std::size_t kinds = 0;
  while (SupportedDeviceNames[kinds] != nullptr) ++kinds;
  EXPECT_EQ(kinds, std::size(kRows)) << "every kind in the table needs a row in kRows";
  for (const RowCase& row : kRows) {
    SCOPED_TRACE(row.hardware_id);
    fake::Reset();
    fake::script.answers = {kModalYes};
    OfferInstallers(row.hardware_id);
    EXPECT_EQ(fake::Events({"confirm", "start", "wait", "close"}),
              (Events{std::string("confirm ") + row.prompt, std::string("start ") + row.command,
                      std::string("wait ") + row.command, std::string("close ") + row.command}));
  }
}

// Script writers go by the README's table of kinds: each of its rows, as a device reports
// it, must bring that row's name and run that row's script, and no kind may be missing.
TEST_F(OfferTest, TheReadmeTableOfKindsIsWhatTheToolDoes) {
  std::ifstream readme(USBOFFER_README);
  ASSERT_TRUE(readme) << USBOFFER_README;
  std::vector<std::vector<std::string>> rows;
  bool inTable = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("| Device kind |", 0) == 0) {
      inTable = true;
    } else if (inTable && line.rfind("| ---", 0) != 0) {
      if (line.empty() || line[0] != '|') break;
      std::vector<std::string> cells;
      std::istringstream cellStream(line.substr(1));
      for (std::string cell; std::getline(cellStream, cell, '|');) {
        cell.erase(0, cell.find_first_not_of(' '));
        cell.erase(cell.find_last_not_of(' ') + 1);
        cells.push_back(cell);
      }
      rows.push_back(cells);
    }
  }
  std::size_t kinds = 0;
  while (SupportedDeviceNames[kinds] != nullptr) ++kinds;
  EXPECT_EQ(rows.size(), kinds) << "the README's table lists every kind once";
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 3u);
    const std::string& ids = row[1];
    ASSERT_EQ(ids.size(), 9u) << ids;
    const std::string hardwareId = "USB\\VID_" + ids.substr(0, 4) + "&PID_" + ids.substr(5) + "&REV_0100";
    SCOPED_TRACE(hardwareId);
    fake::Reset();
    fake::script.answers = {kModalYes};
    OfferInstallers(hardwareId.c_str());
    EXPECT_EQ(fake::Events({"confirm", "start"}),
              (Events{"confirm Do you to install (" + row[0] + ")?", "start " + row[2]}));
  }
}

TEST_F(OfferTest, IdsThatHoldNoWholeFragmentBringNothing) {
  const char* const ids[] = {
      "",                                 // no device text at all
      "USB\\VID_A7C2&PID_E1D2&REV_0100",  // next product number above a supported one
      "USB\\VID_A7C2&PID_FFFF",           // a supported vendor alone is not enough
      "USB\\VID_A7C2&PID_E1D",            // cut short
      "USB\\VID_A7C2 PID_E1D0",           // not the form Windows writes
      "HID\\VID_1234&PID_5678&MI_00",
  };
  for (const char* id : ids) {
    SCOPED_TRACE(id);
    OfferInstallers(id);
    EXPECT_TRUE(fake::events.empty());
  }
  for (int i = 0; SupportedDeviceNames[i] != nullptr; ++i) EXPECT_EQ(OfferedFlags[i], 0) << i;
}

TEST_F(OfferTest, FragmentMatchesAnywhereAndInAnyCase) {
  const char* const ids[] = {
      "USB\\VID_A7C2&PID_E1D0&REV_0100&MI_01",
      "VID_A7C2&PID_E1D0",
      "usb\\vid_a7c2&pid_e1d0&rev_0100",
      "UsB\\Vid_A7c2&PiD_e1D0",
  };
  for (const char* id : ids) {
    SCOPED_TRACE(id);
    fake::Reset();
    fake::script.answers = {kModalNo};
    OfferInstallers(id);
    EXPECT_EQ(Asked(), Events{"confirm Do you to install (Gantry Surface Scanner)?"});
  }
}

TEST_F(OfferTest, IdHoldingTwoFragmentsAsksInRowOrderAfterTheFirstInstallerEnded) {
  fake::script.answers = {kModalYes, kModalYes};
  OfferInstallers("USB\\VID_6B1F&PID_5D22\\VID_A7C2&PID_E1D0");
  EXPECT_EQ(fake::Events({"confirm", "start", "wait", "close"}),
            (Events{"confirm Do you to install (Gantry Surface Scanner)?", "start installGantryScanner.bat",
                    "wait installGantryScanner.bat", "close installGantryScanner.bat",
                    "confirm Do you to install (Camera/Load Analyzer)?", "start installLoadViewer.bat",
                    "wait installLoadViewer.bat", "close installLoadViewer.bat"}));
}

// However the first offer of a kind ends, a later device of that kind is not asked about.
struct FirstOutcome {
  const char* name;
  int answer;
  int start_error;  // nonzero: the installer cannot be started
  Events expected;
};

TEST_F(OfferTest, AKindIsOfferedOncePerRunWhateverTheOutcome) {
  const FirstOutcome outcomes[] = {
      {"yes", kModalYes, 0, {"confirm Do you to install (KX4 Reader Board)?", "start installKX4Reader.bat"}},
      {"no", kModalNo, 0, {"confirm Do you to install (KX4 Reader Board)?"}},
      {"cancel", kModalCancel, 0, {"confirm Do you to install (KX4 Reader Board)?"}},
      {"failed start", kModalYes, 2, {"confirm Do you to install (KX4 Reader Board)?", "start installKX4Reader.bat"}},
  };
  for (const FirstOutcome& outcome : outcomes) {
    SCOPED_TRACE(outcome.name);
    fake::Reset();
    fake::script.answers = {outcome.answer};
    if (outcome.start_error != 0) fake::script.start_errors["installKX4Reader.bat"] = outcome.start_error;
    CaptureFd err(2);
    OfferInstallers("USB\\VID_6B1F&PID_5D21&REV_0100");
    OfferInstallers("USB\\VID_6B1F&PID_5D21&REV_0200");
    OfferInstallers("usb\\vid_6b1f&pid_5d21");
    err.Take();
    EXPECT_EQ(Asked(), outcome.expected);
    EXPECT_EQ(OfferedFlags[4], 1);
  }
}

TEST_F(OfferTest, FailedStartIsReportedOnStderrAndTheWalkGoesOn) {
  fake::script.answers = {kModalYes, kModalYes};
  fake::script.start_errors["installBasicContourReader.bat"] = 2;
  CaptureFd out(1), err(2);
  OfferInstallers("USB\\VID_6B1F&PID_5D20&VID_6B1F&PID_5D22");
  EXPECT_EQ(out.Take(), "");
  EXPECT_EQ(err.Take(), "Could not start installBasicContourReader.bat, error 2 (text of error 2)\n");
  EXPECT_EQ(fake::Events({"confirm", "start", "wait"}),
            (Events{"confirm Do you to install (Basic Contour Reader Board)?", "start installBasicContourReader.bat",
                    "confirm Do you to install (Camera/Load Analyzer)?", "start installLoadViewer.bat",
                    "wait installLoadViewer.bat"}));
}

TEST_F(OfferTest, AQuestionNobodyCanAnswerInstallsNothingAndSaysWhyOncePerKind) {
  const struct {
    const char* name;
    NoAnswer noAnswer;
    const char* line;  // before the kind's name
  } cases[] = {
      {"not shown", {"no desktop is visible to this process", ""}, "Could not show the question about "},
      {"shown, but the input has ended", {"", "standard input has ended"}, "Could not ask about "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::Reset();
    fake::script.no_answer = c.noAnswer;
    const std::string why = c.noAnswer.notShown + c.noAnswer.notRead;
    CaptureFd out(1), err(2);
    OfferInstallers("USB\\VID_6B1F&PID_5D20&VID_6B1F&PID_5D22");
    OfferInstallers("USB\\VID_6B1F&PID_5D20");
    EXPECT_EQ(out.Take(), "");
    EXPECT_EQ(err.Take(), std::string(c.line) + "Basic Contour Reader Board: " + why + "\n" + c.line +
                              "Camera/Load Analyzer: " + why + "\n");
    EXPECT_EQ(Asked(), (Events{"confirm Do you to install (Basic Contour Reader Board)?",
                               "confirm Do you to install (Camera/Load Analyzer)?"}));
    EXPECT_EQ(fake::Events({"start"}), Events{});
  }
}

TEST_F(OfferTest, WhatBecameOfEachKindIsNotedOnceForTheClosingLine) {
  const struct {
    const char* name;
    int answer;
    int startError;
    NoAnswer noAnswer;
    const char* noted;
  } cases[] = {
      {"Yes, the installer ran", kModalYes, 0, {}, "ran"},
      {"Yes, the installer could not start", kModalYes, 2, {}, "not started"},
      {"No", kModalNo, 0, {}, "declined"},
      {"closed", kModalCancel, 0, {}, "declined"},
      {"no question could be shown", kModalCancel, 0, {"no desktop is visible to this process", ""}, "not asked"},
      {"no answer could be read", kModalCancel, 0, {"", "standard input has ended"}, "not asked"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::Reset();
    if (c.noAnswer.notShown.empty() && c.noAnswer.notRead.empty()) fake::script.answers = {c.answer};
    fake::script.no_answer = c.noAnswer;
    if (c.startError != 0) fake::script.start_errors["installKX4Reader.bat"] = c.startError;
    CaptureFd err(2);
    OfferInstallers("USB\\VID_6B1F&PID_5D21&REV_0100");
    OfferInstallers("USB\\VID_6B1F&PID_5D21&REV_0200");  // a second device of the kind: nothing more
    err.Take();
    EXPECT_EQ(fake::Events({"outcome"}), (Events{std::string("outcome KX4 Reader Board: ") + c.noted}));
  }
}

TEST_F(OfferTest, OfferedKindDoesNotHideOtherKindsInTheSameId) {
  fake::script.answers = {kModalNo, kModalNo};
  OfferInstallers("USB\\VID_A7C2&PID_0F13");
  OfferInstallers("USB\\VID_A7C2&PID_0F13&VID_3E91&PID_0C40");
  EXPECT_EQ(Asked(), (Events{"confirm Do you to install (Standard Bulk-USB Driver)?",
                             "confirm Do you to install (Morvish 2.3 Drivers)?"}));
}

}  // namespace
