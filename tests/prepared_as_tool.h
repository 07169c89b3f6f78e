#pragma once

#include "test_support.h"

// The tool's start-up (PrepareProcess) within one test of the test binary: the signals it sets
// and whether the process is a subreaper are put back when the guard goes, so that later tests
// run in the binary as it was.
class PreparedAsTool {
 public:
  PreparedAsTool();
  ~PreparedAsTool();
  PreparedAsTool(const PreparedAsTool&) = delete;
  PreparedAsTool& operator=(const PreparedAsTool&) = delete;

 private:
  SignalGuard pipes_{SIGPIPE}, children_{SIGCHLD};
  int subreaper_ = 0;
};
