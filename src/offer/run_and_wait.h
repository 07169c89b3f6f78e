#pragma once

#include "offer/run_summary.h"

// Runs `commandLine` and blocks until its process has ended: kInstallerRan; kNotStarted (reported
// on standard error); kNotWaited, where it started but whether it has ended cannot be told
// (reported): ask nothing more.
Outcome RunAndWait(const char* commandLine);
