#include "offer/offer_installers.h"

#include <cstring>
#include <string>

#include "devices/supported_devices.h"
#include "offer/run_and_wait.h"
#include "platform/confirm.h"
#include "platform/error_line.h"
#include "platform/uppercase.h"

void OfferInstallers(const char* hardwareId, RunSummary* run) {
  // Fragments are upper case, so one uppercased copy matches IDs in any case.
  const std::string id = UppercaseAnsi(hardwareId);
  for (int i = 0; SupportedDeviceNames[i] != nullptr; ++i) {
    if (OfferedFlags[i] != 0 || std::strstr(id.c_str(), HardwareIdFragments[i]) == nullptr) {
      continue;
    }
    // The system's own wording, kept word for word: users and scripts know it.
    const std::string prompt = std::string("Do you to install (") + SupportedDeviceNames[i] + ")?";
    NoAnswer noAnswer;
    const Answer answer = ConfirmYesNo(prompt.c_str(), &noAnswer);
    // Nothing is installed then; a log must show why.
    if (!noAnswer.notShown.empty()) {
      WriteErrorLine(std::string("Could not show the question about ") + SupportedDeviceNames[i] + ": " +
                     noAnswer.notShown);
    }
    if (!noAnswer.notRead.empty()) {
      WriteErrorLine(std::string("Could not ask about ") + SupportedDeviceNames[i] + ": " + noAnswer.notRead);
    }
    Outcome outcome = noAnswer.notShown.empty() && noAnswer.notRead.empty() ? Outcome::kDeclined : Outcome::kNotAsked;
    if (answer == Answer::kYes) outcome = RunAndWait(InstallerCommands[i]);
    NoteOutcome(run, SupportedDeviceNames[i], outcome);
    // Whatever the answer or outcome, a kind is asked about once per run.
    OfferedFlags[i] = 1;
    // Each question comes after the installer before it has ended; that cannot be told now.
    if (outcome == Outcome::kNotWaited) return;
  }
}
