#pragma once

// The terminal question behind ConfirmYesNo on POSIX, over any pair of file
// descriptors so that tests can drive it through a pipe or a pseudo-terminal.

// Whether the input has ended: once it has, no later question reads it again. `pending` is a
// byte already read from it for the next answer, -1 when there is none.
struct TerminalInput {
  int fd;
  bool ended;
  int pending = -1;
};

#include <string>

// The question as it is shown for `prompt`.
std::string QuestionText(const char* prompt);

// Asks on `out`, and as well on `copy` unless it is -1 (the terminal, when `out` is not it).
int AskYesNo(TerminalInput& in, int out, const char* prompt, int copy = -1);
