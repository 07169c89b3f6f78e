/*
 * Builds run summaries by hand with NoteOutcome and checks the one sentence ClosingLine makes of
 * them. The sentence groups kinds by outcome, and listRead decides whether it may say that no
 * device was found or must admit that the list, or the rest of it, went unread.
 */
#include "offer/run_summary.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ClosingLine, SaysWhatTheRunDidAndNeverContradictsAnErrorLine) {
  // The two declined kinds are noted with a failed start between them, yet the line names them
  // together: grouping is by outcome, and within a group the order of noting stays.
  RunSummary some;
  NoteOutcome(&some, "Gantry Surface Scanner", Outcome::kInstallerRan);
  NoteOutcome(&some, "KX4 Reader Board", Outcome::kDeclined);
  NoteOutcome(&some, "Tarvex Carving Machine", Outcome::kNotStarted);
  NoteOutcome(&some, "Camera/Load Analyzer", Outcome::kDeclined);
  const std::string someSaid =
      "installer run for Gantry Surface Scanner; declined: KX4 Reader Board, Camera/Load Analyzer; could not start: "
      "Tarvex Carving Machine";
  RunSummary asked;
  NoteOutcome(&asked, "Morvish 2.3 Drivers", Outcome::kNotAsked);
  RunSummary unknown;
  NoteOutcome(&unknown, "Gantry Surface Scanner", Outcome::kInstallerRan);
  NoteOutcome(&unknown, "KX4 Reader Board", Outcome::kNotWaited);
  const struct {
    const char* name;
    RunSummary run;
    bool listRead;
    std::string line;
  } cases[] = {
      {"nothing found", {}, true, "usboffer: no supported device was found."},
      {"kinds asked about", some, true, "usboffer: " + someSaid + "."},
      {"a question nobody could answer", asked, true, "usboffer: could not ask about: Morvish 2.3 Drivers."},
      // After "Could not wait for installKX4Reader.bat, ...: no further question is asked".
      {"an installer whose end could not be waited for", unknown, true,
       "usboffer: installer run for Gantry Surface Scanner; could not wait for: KX4 Reader Board."},
      // After "SetupDiGetClassDevs failed, error 5" on stdout.
      {"no list at all", {}, false, "usboffer: the device list could not be read."},
      // After "SetupDiEnumDeviceInfo failed, error N": what was asked, then the rest.
      {"a list walked part of the way", some, false,
       "usboffer: " + someSaid + "; the rest of the device list could not be read."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows are const and two of them hold the same outcomes, so listRead is set on a copy; it
    // alone separates a full walk from one that broke off.
    RunSummary run = c.run;
    run.listRead = c.listRead;
    EXPECT_EQ(ClosingLine(run), c.line);
  }
}

}  // namespace
