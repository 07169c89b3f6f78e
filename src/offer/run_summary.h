#pragma once

// What a run did, for the line a console of the tool's own shows before it closes: what became
// of each kind's question, in the order asked, and whether the device list was read.

#include <string>
#include <vector>

enum class Outcome { kInstallerRan, kDeclined, kNotStarted, kNotAsked, kNotWaited };

struct RunSummary {
  std::vector<std::string> ran, declined, notStarted, notAsked, notWaited;
  bool listRead = true;  // false: the device list could not be read, or not to its end
};

void NoteOutcome(RunSummary* run, const char* kind, Outcome outcome);

// "usboffer: ...", ending in a full stop.
std::string ClosingLine(const RunSummary& run);
