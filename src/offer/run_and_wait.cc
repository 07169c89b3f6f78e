#include "offer/run_and_wait.h"

#include <cstdio>

#include "platform/error_text.h"
#include "platform/process.h"

bool RunAndWait(const char* commandLine) {
  int error = 0;
  Process* process = StartProcess(commandLine, &error);
  if (process == nullptr) {
    // The user said Yes and nothing ran: say so and why, without touching stdout.
    std::fprintf(stderr, "Could not start %s, error %d (%s)\n", commandLine, error, ErrorText(error).c_str());
    return false;
  }
  WaitForProcess(process);
  CloseProcess(process);
  return true;
}
