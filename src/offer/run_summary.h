#pragma once

// What a run did, for the line a console of the tool's own shows before it closes: what became
// of each kind's question, in the order asked, and whether the device list was read.

#include <string>
#include <utility>
#include <vector>

// What became of one kind's question: the one value an installer's run gives (RunAndWait) and
// the run keeps.
enum class Outcome { kInstallerRan, kDeclined, kNotStarted, kNotAsked, kNotWaited };

struct RunSummary {
  std::vector<std::pair<std::string, Outcome>> kinds;  // each kind asked about, in the order asked
  bool listRead = true;  // false: the device list could not be read, or not to its end
};

void NoteOutcome(RunSummary* run, const char* kind, Outcome outcome);

// The kinds of `run` with `outcome`, in the order asked.
std::vector<std::string> KindsWith(const RunSummary& run, Outcome outcome);

// Whether an installer may still run: its end could not be waited for, so no further question
// may be asked.
bool InstallerMayStillRun(const RunSummary& run);

// "usboffer: ...", ending in a full stop.
std::string ClosingLine(const RunSummary& run);
