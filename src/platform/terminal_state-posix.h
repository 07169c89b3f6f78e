#pragma once

// The terminal's state: what an installer may change in the terminal and the input the tool
// shares with it, saved before it starts and put back once it has ended, as a shell does after
// a job; and the question's own line mode, set while it is asked.

#include <sys/types.h>
#include <termios.h>

#include <string>

struct TerminalState {
  bool hasTerminal = false;  // standard input is a terminal
  termios mode = {};         // its mode
  bool foreground = false;   // the tool's group was the terminal's foreground
  int inputFlags = -1;       // standard input's file status flags, -1 if unknown
};

// Saves the state and, until RestoreTerminal, notes whether the tool is stopped and continued.
void SaveTerminal(TerminalState* state);

// After the installer `installer` (named `after` in a failure's line) has ended: the mode,
// the foreground and keys typed meanwhile, but only on a terminal the tool holds. It takes the
// foreground back only from a group that installer made, when the tool held it at the start
// and the user did not stop and continue the tool meanwhile (then the shell decides who holds
// it); a group number that cannot be seen (0, in a PID namespace) is never the tool's. Then
// the input's file status flags, wherever it reads from. What cannot be put back is told on
// standard error.
void RestoreTerminal(const TerminalState& state, pid_t installer, const char* after);

// The question's own line discipline, whatever mode the terminal was left in (raw, -icrnl,
// -echo): lines as a terminal normally reads them, Enter ending one, what is typed echoed,
// Ctrl-C and Ctrl-D as signal and end of input. Only on a terminal the tool holds (false
// otherwise). EndQuestionMode puts the user's own mode back, and so does a signal that ends
// the tool meanwhile, and Ctrl-Z at the question; brought back (fg), the tool shows `question`
// again on `out` and `copy` (-1: none), as the screen no longer has it.
bool BeginQuestionMode(int fd, const std::string& question, int out, int copy);
void EndQuestionMode();
