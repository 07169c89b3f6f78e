#include "platform/terminal_state-posix.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/failure_line.h"

namespace {

bool SameMode(const termios& a, const termios& b) {
  // Field by field: the structure's padding is never written and may differ.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

// SIGTTOU is held meanwhile, so that taking the foreground back from the installer's group
// does not stop the tool; where it cannot be held, the terminal is left alone.
void RestoreTerminalMode(const TerminalState& state, const std::string& after) {
  sigset_t hold, old;
  sigemptyset(&hold);
  sigaddset(&hold, SIGTTOU);
  if (sigprocmask(SIG_BLOCK, &hold, &old) != 0) {
    ReportFailure("hold SIGTTOU to put the terminal back after " + after, errno, "the terminal is left as it is");
    return;
  }
  const pid_t own = getpgrp();
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  bool holds = foreground == own;
  // Taken back only from a group the installer made. When the shell (the session leader)
  // holds the terminal, the user sent the tool to the background (Ctrl-Z, bg): a background
  // job leaves the terminal alone, and its next question waits for fg.
  if (!holds && state.foreground && foreground > 0 && foreground != tcgetsid(STDIN_FILENO)) {
    holds = tcsetpgrp(STDIN_FILENO, own) == 0;
    if (!holds) ReportFailure("take the terminal back after " + after, errno, "the next question waits for fg");
  }
  if (holds) {
    termios now;
    if (tcgetattr(STDIN_FILENO, &now) == 0 && !SameMode(now, state.mode) &&
        tcsetattr(STDIN_FILENO, TCSADRAIN, &state.mode) != 0) {
      ReportFailure("put back the terminal's mode after " + after, errno);
    }
    // Keys typed while the installer ran were meant for it: none answers the next question.
    tcflush(STDIN_FILENO, TCIFLUSH);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

// An installer may leave the terminal raw, in the background, or the input non-blocking; the
// next question and whoever reads the input after the tool need them back.
void SaveTerminal(TerminalState* state) {
  state->hasTerminal = tcgetattr(STDIN_FILENO, &state->mode) == 0;
  state->foreground = state->hasTerminal && tcgetpgrp(STDIN_FILENO) == getpgrp();
  state->inputFlags = fcntl(STDIN_FILENO, F_GETFL);
}

void RestoreTerminal(const TerminalState& state, const char* after) {
  if (state.hasTerminal) RestoreTerminalMode(state, after);
  // Whoever reads the input after the tool must find it as the tool found it.
  const int flags = fcntl(STDIN_FILENO, F_GETFL);
  if (state.inputFlags != -1 && flags != -1 && flags != state.inputFlags &&
      fcntl(STDIN_FILENO, F_SETFL, state.inputFlags) != 0) {
    ReportFailure(std::string("put back standard input's flags after ") + after, errno);
  }
}
