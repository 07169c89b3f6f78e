#include "offer/run_and_wait.h"

#include <string>

#include "platform/error_line.h"
#include "platform/process.h"

Outcome RunAndWait(const char* commandLine) {
  int error = 0;
  std::string detail;
  const ProcessHandle process = StartProcess(commandLine, &error, &detail);
  if (process == nullptr) {
    // The user said Yes and nothing ran: say so and why, without touching stdout.
    ReportFailure(std::string("start ") + commandLine, error, detail);
    return Outcome::kNotStarted;
  }
  const bool ended = WaitForProcess(process.get());
  return ended ? Outcome::kInstallerRan : Outcome::kNotWaited;
}
