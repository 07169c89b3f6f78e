#include "platform/windows/closing_line.h"

namespace {

void Add(std::string& said, const char* label, const std::vector<std::string>& kinds) {
  if (kinds.empty()) return;
  said += (said.empty() ? "" : "; ") + std::string(label);
  for (std::size_t i = 0; i < kinds.size(); ++i) said += (i > 0 ? ", " : "") + kinds[i];
}

}  // namespace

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
