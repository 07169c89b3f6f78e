#pragma once

// What became of an installer's run.
enum class RunResult {
  kEnded,       // started, and waited for to its end
  kNotStarted,  // reported on standard error
  kWaitFailed,  // started, but whether it has ended cannot be told (reported): ask nothing more
};

// Runs `commandLine` and blocks until its process has ended.
RunResult RunAndWait(const char* commandLine);
