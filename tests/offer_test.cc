/*
 * Runs hardware IDs through OfferInstallers over the scripted fake and compares the recorded
 * events, the stderr lines and the run summary with what is expected. A test first scripts answers
 * and start errors, then offers one or more IDs, then reads the events back in order. The expected
 * kinds come partly from the README's table and partly from literals. Loops that offer a kind
 * again call fake::Reset first, because a kind already offered brings no second question.
 */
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

// The kinds a summary lists, by outcome.
std::vector<std::vector<std::string>> Lists(const RunSummary& run) {
  // Gives one inner list per outcome, in the fixed order below, so two summaries can be compared
  // with a single EXPECT_EQ, which prints the kinds when they differ.
  std::vector<std::vector<std::string>> lists;
  for (const Outcome outcome : {Outcome::kInstallerRan, Outcome::kDeclined, Outcome::kNotStarted, Outcome::kNotAsked,
                                Outcome::kNotWaited}) {
    lists.push_back(KindsWith(run, outcome));
  }
  return lists;
}

class OfferTest : public FakePlatformTest {
 protected:
  // Leaves out "wait" and "close", for tests that care only about what was asked and what was
  // started.
  static Events Asked() { return fake::Events({"confirm", "start"}); }
  // False once an installer may still run, as the scan then asks no further question.
  bool Offer(const char* hardwareId) {
    OfferInstallers(hardwareId, &run_);
    return !InstallerMayStillRun(run_);
  }
  // Collects over all Offer calls of one test; fake::Reset does not touch it.
  RunSummary run_;
};

// A kind as script writers know it: the README's table of kinds, read rather than copied, so
// that the tool is held to what users were told, row order included.
struct Kind {
  std::string name;
  std::string vendor, product;  // four hex digits each
  std::string script;
};

// Skips lines up to the table's header, then takes rows until the first line that is not one. If
// the README cannot be opened the result is empty, which the count check in the first test
// reports.
std::vector<Kind> ReadmeKinds() {
  std::ifstream readme(USBOFFER_README);
  std::vector<Kind> kinds;
  bool inTable = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("| Device kind |", 0) == 0) {
      inTable = true;
      continue;
    }
    // Drops both the text before the table and the dashed line under its header.
    if (!inTable || line.rfind("| ---", 0) == 0) continue;
    if (line.empty() || line[0] != '|') break;
    std::vector<std::string> cells;
    // The leading bar is cut off first, as it would otherwise give an empty first cell. The
    // closing bar adds none, because getline finds nothing after it: "| a | b | c |" gives exactly
    // three cells.
    std::istringstream cellStream(line.substr(1));
    for (std::string cell; std::getline(cellStream, cell, '|');) {
      // Trims the blanks. A cell of blanks alone is emptied here, and the next line then works on
      // an empty string: npos + 1 is 0, so erase(0) is harmless.
      cell.erase(0, cell.find_first_not_of(' '));
      cell.erase(cell.find_last_not_of(' ') + 1);
      cells.push_back(cell);
    }
    // Nine characters are four digits, a colon at index 4 and four digits, as in A7C2:E1D0. A
    // malformed row fails the test but does not stop the reading, so all bad rows show up in one
    // run.
    if (cells.size() != 3 || cells[1].size() != 9 || cells[1][4] != ':') {
      ADD_FAILURE() << "a row of the README's table of kinds that is not \"| name | VVVV:PPPP | script |\": " << line;
      continue;
    }
    kinds.push_back({cells[0], cells[1].substr(0, 4), cells[1].substr(5), cells[2]});
  }
  return kinds;
}

// Compared byte for byte with what the fake recorded, so it has to follow the tool's wording
// exactly.
std::string Prompt(const Kind& kind) { return "Do you to install (" + kind.name + ")?"; }

// Each row of the README, as a device reports it, brings that row's name, and Yes runs that
// row's script and waits for it; no kind of the tool's is missing from the README.
TEST_F(OfferTest, EachKindOfTheReadmeBringsItsPromptAndYesRunsItsInstaller) {
  const std::vector<Kind> kinds = ReadmeKinds();
  // The name table ends with a null pointer, so its length has to be counted.
  std::size_t tableKinds = 0;
  while (SupportedDeviceNames[tableKinds] != nullptr) ++tableKinds;
  ASSERT_EQ(kinds.size(), tableKinds) << "the README's table lists every kind once";
  for (const Kind& kind : kinds) {
    // The kind must be found whatever follows the product number, including nothing at all.
    for (const char* revision : {"&REV_0100", "&REV_0A01", ""}) {
      const std::string hardwareId = "USB\\VID_" + kind.vendor + "&PID_" + kind.product + revision;
      SCOPED_TRACE(hardwareId);
      // The same kind is offered three times in a row here; without a fresh start the second and
      // third would bring no question.
      fake::Reset();
      fake::script.answers = {Answer::kYes};
      Offer(hardwareId.c_str());
      EXPECT_EQ(
          fake::Events({"confirm", "start", "wait", "close"}),
          (Events{"confirm " + Prompt(kind), "start " + kind.script, "wait " + kind.script, "close " + kind.script}));
    }
  }
}

// Every row is tested, in the README's order, whatever order the fragments stand in.
TEST_F(OfferTest, AnIdHoldingEveryFragmentAsksAboutEachKindInTheReadmeOrder) {
  const std::vector<Kind> kinds = ReadmeKinds();
  std::string id = "USB";
  Events expected;
  // Walks the rows backwards, so the last kind's fragment stands first in the ID. Code that asked
  // in the order of the ID would then give the reverse of what is expected.
  for (auto kind = kinds.rbegin(); kind != kinds.rend(); ++kind)
    id += "\\VID_" + kind->vendor + "&PID_" + kind->product;
  for (const Kind& kind : kinds) expected.push_back("confirm " + Prompt(kind));
  // One No per kind: a missing question leaves an answer over, which TearDown reports, and an
  // extra question finds none.
  fake::script.answers.assign(kinds.size(), Answer::kNo);
  Offer(id.c_str());
  EXPECT_EQ(Asked(), expected);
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
  // No reset between the IDs, so events must stay empty over the whole list.
  for (const char* id : ids) {
    SCOPED_TRACE(id);
    Offer(id);
    EXPECT_TRUE(fake::events.empty());
  }
  // A near miss must not mark a kind as offered either, or a real device of that kind would later
  // be passed over in silence.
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
    fake::script.answers = {Answer::kNo};
    Offer(id);
    EXPECT_EQ(Asked(), Events{"confirm Do you to install (Gantry Surface Scanner)?"});
  }
}

// The Camera/Load Analyzer's fragment stands first in the ID, yet the scanner's row comes first.
// The second question must follow the first installer's "close", so two installers never run side
// by side here.
TEST_F(OfferTest, IdHoldingTwoFragmentsAsksInRowOrderAfterTheFirstInstallerEnded) {
  fake::script.answers = {Answer::kYes, Answer::kYes};
  Offer("USB\\VID_6B1F&PID_5D22\\VID_A7C2&PID_E1D0");
  EXPECT_EQ(fake::Events({"confirm", "start", "wait", "close"}),
            (Events{"confirm Do you to install (Gantry Surface Scanner)?", "start installGantryScanner.bat",
                    "wait installGantryScanner.bat", "close installGantryScanner.bat",
                    "confirm Do you to install (Camera/Load Analyzer)?", "start installLoadViewer.bat",
                    "wait installLoadViewer.bat", "close installLoadViewer.bat"}));
}

// However the first offer of a kind ends, a later device of that kind is not asked about.
struct FirstOutcome {
  const char* name;
  Answer answer;
  int start_error;  // nonzero: the installer cannot be started
  Events expected;
};

// Three devices of one kind meet a single scripted answer, so a second question would show both as
// an extra event and as a problem noted by the fake. The third ID is in lower case, as case must
// not make it a new kind.
TEST_F(OfferTest, AKindIsOfferedOncePerRunWhateverTheOutcome) {
  const FirstOutcome outcomes[] = {
      {"yes", Answer::kYes, 0, {"confirm Do you to install (KX4 Reader Board)?", "start installKX4Reader.bat"}},
      {"no", Answer::kNo, 0, {"confirm Do you to install (KX4 Reader Board)?"}},
      {"cancel", Answer::kDismissed, 0, {"confirm Do you to install (KX4 Reader Board)?"}},
      {"failed start",
       Answer::kYes,
       2,
       {"confirm Do you to install (KX4 Reader Board)?", "start installKX4Reader.bat"}},
  };
  for (const FirstOutcome& outcome : outcomes) {
    SCOPED_TRACE(outcome.name);
    fake::Reset();
    fake::script.answers = {outcome.answer};
    if (outcome.start_error != 0) fake::script.start_errors["installKX4Reader.bat"] = outcome.start_error;
    // Keeps the message of the failed start out of the test's own output; its text is checked in
    // the next test.
    CaptureFd err(2);
    Offer("USB\\VID_6B1F&PID_5D21&REV_0100");
    Offer("USB\\VID_6B1F&PID_5D21&REV_0200");
    Offer("usb\\vid_6b1f&pid_5d21");
    err.Take();
    EXPECT_EQ(Asked(), outcome.expected);
  }
}

// The failed script has a "start" but no "wait" event, as there is nothing to wait for, and the
// second kind of the same ID is still asked about.
TEST_F(OfferTest, FailedStartIsReportedOnStderrAndTheWalkGoesOn) {
  fake::script.answers = {Answer::kYes, Answer::kYes};
  fake::script.start_errors["installBasicContourReader.bat"] = 2;
  CaptureFd out(1), err(2);
  Offer("USB\\VID_6B1F&PID_5D20&VID_6B1F&PID_5D22");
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
    // Just one of the two reasons is filled in each row, so joining them gives that reason.
    const std::string why = c.noAnswer.notShown + c.noAnswer.notRead;
    CaptureFd out(1), err(2);
    Offer("USB\\VID_6B1F&PID_5D20&VID_6B1F&PID_5D22");
    // The kind was already asked about, though nobody could answer, so this call must add neither
    // a question nor a line on stderr.
    Offer("USB\\VID_6B1F&PID_5D20");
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
    Answer answer;
    int startError;
    NoAnswer noAnswer;
    Outcome noted;
  } cases[] = {
      {"Yes, the installer ran", Answer::kYes, 0, {}, Outcome::kInstallerRan},
      {"Yes, the installer could not start", Answer::kYes, 2, {}, Outcome::kNotStarted},
      {"No", Answer::kNo, 0, {}, Outcome::kDeclined},
      {"closed", Answer::kDismissed, 0, {}, Outcome::kDeclined},
      {"no question could be shown", Answer::kDismissed, 0, {"no desktop is visible to this process", ""},
       Outcome::kNotAsked},
      {"no answer could be read", Answer::kDismissed, 0, {"", "standard input has ended"}, Outcome::kNotAsked},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::Reset();
    // An answer is scripted only where a question can be answered; elsewhere it would be left over
    // and fail TearDown.
    if (c.noAnswer.notShown.empty() && c.noAnswer.notRead.empty()) fake::script.answers = {c.answer};
    fake::script.no_answer = c.noAnswer;
    if (c.startError != 0) fake::script.start_errors["installKX4Reader.bat"] = c.startError;
    RunSummary run;
    CaptureFd err(2);
    OfferInstallers("USB\\VID_6B1F&PID_5D21&REV_0100", &run);
    OfferInstallers("USB\\VID_6B1F&PID_5D21&REV_0200", &run);  // a second device of the kind: nothing more
    err.Take();
    // Built with NoteOutcome itself, so the test does not depend on how a summary stores its
    // kinds.
    RunSummary expected;
    NoteOutcome(&expected, "KX4 Reader Board", c.noted);
    EXPECT_EQ(Lists(run), Lists(expected));
  }
}

// The second ID holds the offered kind's fragment and a new one: the first must be skipped without
// ending the walk over the rows.
TEST_F(OfferTest, OfferedKindDoesNotHideOtherKindsInTheSameId) {
  fake::script.answers = {Answer::kNo, Answer::kNo};
  Offer("USB\\VID_A7C2&PID_0F13");
  Offer("USB\\VID_A7C2&PID_0F13&VID_3E91&PID_0C40");
  EXPECT_EQ(Asked(), (Events{"confirm Do you to install (Standard Bulk-USB Driver)?",
                             "confirm Do you to install (Morvish 2.3 Drivers)?"}));
}

}  // namespace
