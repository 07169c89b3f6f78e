/*
 * Collects what became of each question and turns it into the one closing sentence. NoteOutcome
 * appends to the run in the order asked, KindsWith picks out one outcome, and both
 * InstallerMayStillRun and ClosingLine build on that filter. Add joins the groups, so the sentence
 * follows the fixed order of the calls, not the order asked.
 */
#include "offer/run_summary.h"

namespace {

void Add(std::string& said, const char* label, const std::vector<std::string>& kinds) {
  // An outcome nobody had leaves no bare label. With kinds A and B declined after C ran, the text
  // grows to "installer run for C; declined: A, B".
  if (kinds.empty()) return;
  said += (said.empty() ? "" : "; ") + std::string(label);
  for (std::size_t i = 0; i < kinds.size(); ++i) said += (i > 0 ? ", " : "") + kinds[i];
}

}  // namespace

void NoteOutcome(RunSummary* run, const char* kind, Outcome outcome) { run->kinds.emplace_back(kind, outcome); }

std::vector<std::string> KindsWith(const RunSummary& run, Outcome outcome) {
  std::vector<std::string> kinds;
  for (const auto& kind : run.kinds) {
    if (kind.second == outcome) kinds.push_back(kind.first);
  }
  return kinds;
}

bool InstallerMayStillRun(const RunSummary& run) { return !KindsWith(run, Outcome::kNotWaited).empty(); }

// After an error line about the device list, "no supported device was found" would say the
// opposite of what happened.
std::string ClosingLine(const RunSummary& run) {
  std::string said;
  Add(said, "installer run for ", KindsWith(run, Outcome::kInstallerRan));
  Add(said, "declined: ", KindsWith(run, Outcome::kDeclined));
  Add(said, "could not start: ", KindsWith(run, Outcome::kNotStarted));
  Add(said, "could not ask about: ", KindsWith(run, Outcome::kNotAsked));
  Add(said, "could not wait for: ", KindsWith(run, Outcome::kNotWaited));
  if (!run.listRead) {
    said += said.empty() ? "the device list could not be read" : "; the rest of the device list could not be read";
  }
  return "usboffer: " + (said.empty() ? std::string("no supported device was found") : said) + ".";
}
