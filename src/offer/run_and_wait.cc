#include "offer/run_and_wait.h"

#include <cstdio>
#include <string>

#include "platform/error_text.h"
#include "platform/process.h"

bool RunAndWait(const char* commandLine) {
  int error = 0;
  std::string detail;
  Process* process = StartProcess(commandLine, &error, &detail);
  if (process == nullptr) {
    // The user said Yes and nothing ran: say so and why, without touching stdout.
    if (!detail.empty()) detail.insert(0, ": ");
    std::fprintf(stderr, "Could not start %s, error %d (%s)%s\n", commandLine, error, ErrorText(error).c_str(),
                 detail.c_str());
    return false;
  }
  WaitForProcess(process);
  CloseProcess(process);
  return true;
}
