#include "offer/run_summary.h"

namespace {

void Add(std::string& said, const char* label, const std::vector<std::string>& kinds) {
  if (kinds.empty()) return;
  said += (said.empty() ? "" : "; ") + std::string(label);
  for (std::size_t i = 0; i < kinds.size(); ++i) said += (i > 0 ? ", " : "") + kinds[i];
}

std::vector<std::string>& KindsOf(RunSummary* run, Outcome outcome) {
  switch (outcome) {
    case Outcome::kInstallerRan:
      return run->ran;
    case Outcome::kDeclined:
      return run->declined;
    case Outcome::kNotStarted:
      return run->notStarted;
    case Outcome::kNotWaited:
      return run->notWaited;
    case Outcome::kNotAsked:
      break;
  }
  return run->notAsked;
}

}  // namespace

void NoteOutcome(RunSummary* run, const char* kind, Outcome outcome) { KindsOf(run, outcome).push_back(kind); }

// After an error line about the device list, "no supported device was found" would say the
// opposite of what happened.
std::string ClosingLine(const RunSummary& run) {
  std::string said;
  Add(said, "installer run for ", run.ran);
  Add(said, "declined: ", run.declined);
  Add(said, "could not start: ", run.notStarted);
  Add(said, "could not ask about: ", run.notAsked);
  Add(said, "could not wait for: ", run.notWaited);
  if (!run.listRead) {
    said += said.empty() ? "the device list could not be read" : "; the rest of the device list could not be read";
  }
  return "usboffer: " + (said.empty() ? std::string("no supported device was found") : said) + ".";
}
