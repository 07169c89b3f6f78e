#pragma once

// The terminal question behind ConfirmYesNo on POSIX, over any pair of file
// descriptors so that tests can drive it through a pipe or a pseudo-terminal.

// Whether the input has ended: once it has, no later question reads it again.
struct TerminalInput {
  int fd;
  bool ended;
};

// Asks on `out`, and as well on `copy` unless it is -1 (the terminal, when `out` is not it).
int AskYesNo(TerminalInput& in, int out, const char* prompt, int copy = -1);
