#pragma once

// What an installer may change in the terminal and the input the tool shares with it, saved
// before it starts and put back once it has ended, as a shell does after a job.

#include <termios.h>

struct TerminalState {
  bool hasTerminal = false;  // standard input is a terminal
  termios mode = {};         // its mode
  bool foreground = false;   // the tool's group was the terminal's foreground
  int inputFlags = -1;       // standard input's file status flags, -1 if unknown
};

void SaveTerminal(TerminalState* state);

// Puts back the mode and the foreground, and discards keys typed meanwhile, but only on a
// terminal the tool holds; then the input's file status flags, wherever it reads from. What
// cannot be put back is told on standard error, naming the installer `after`.
void RestoreTerminal(const TerminalState& state, const char* after);

// The question's own line discipline, whatever mode the terminal was left in (raw, -icrnl,
// -echo): lines as a terminal normally reads them, Enter ending one, what is typed echoed,
// Ctrl-C and Ctrl-D as signal and end of input. Set only on a terminal the tool holds (false
// otherwise); EndQuestionMode puts the user's own mode back, and so does a signal that ends
// the tool meanwhile.
bool BeginQuestionMode(int fd);
void EndQuestionMode();
