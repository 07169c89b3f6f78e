#pragma once

#include <memory>
#include <string>

// A started child process; each platform defines it.
struct Process;

// Releases what StartProcess handed out; `process` is gone afterwards.
void CloseProcess(Process* process);

// The one owner of a started process: it is released however its owner's scope ends.
struct ProcessCloser {
  void operator()(Process* process) const { CloseProcess(process); }
};
using ProcessHandle = std::unique_ptr<Process, ProcessCloser>;

// Starts `commandLine` (a bare command name) as a child that shares this program's console,
// environment and working folder. Null on failure, with the platform's error code in *error
// and, where the code alone would mislead (the script exists but its interpreter does not),
// what failed in *detail; *detail is left empty otherwise.
//
// What starting an installer changes in the tool, and who puts it back:
// - POSIX: Ctrl-C and Ctrl-\ are ignored by the tool (the installer gets default handling);
//   the terminal's mode, foreground process group and the input's file status flags are
//   saved. WaitForProcess restores all of them, and discards keys typed meanwhile, before it
//   returns, but touches the terminal only while the tool holds its foreground: a tool the
//   user sent to the background (Ctrl-Z, bg) leaves it to the shell. A failed start restores
//   the signals at once.
// - Windows: Ctrl+C and Ctrl+Break are held for the installer from just before it starts
//   (windows/interrupts.h); the hold ends when the start fails, where no question can be shown,
//   or when the next question is on screen, so that a late console event cannot end the tool.
ProcessHandle StartProcess(const char* commandLine, int* error, std::string* detail);

// Blocks, without a time-out, until the process has ended; on POSIX it then puts back what
// the start changed (above). False when the wait itself failed: whether the installer still
// runs cannot be told, which has been said on standard error, and no further question may come.
bool WaitForProcess(Process* process);
