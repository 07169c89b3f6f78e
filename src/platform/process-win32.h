#pragma once

// The Win32 side of process.h that its rule tests reach.

#include <windows.h>

#include <string>

// Blocks until `process` has ended. Where the wait itself fails, whether the installer `name`
// still runs cannot be told: the tool says so once and ends (exit code 0) rather than ask
// the next question while it may still run.
void WaitUntilEnded(HANDLE process, const std::string& name);
