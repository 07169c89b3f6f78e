#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/confirm.h"
#include "platform/terminal_prompt.h"

namespace {

// The terminal the answer is typed on, when standard error does not show the question there
// (2>log, 2>&-, a pipe): the controlling terminal, as other tools that ask do. -1 when the
// input is no terminal or standard error is that same terminal.
int TerminalCopy() {
  struct stat input, error;
  if (!isatty(STDIN_FILENO) || fstat(STDIN_FILENO, &input) != 0) return -1;
  if (fstat(STDERR_FILENO, &error) == 0 && S_ISCHR(error.st_mode) && error.st_rdev == input.st_rdev) return -1;
  int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  struct stat seen;
  if (tty >= 0 && (fstat(tty, &seen) != 0 || seen.st_rdev != input.st_rdev)) {
    close(tty);
    tty = -1;
  }
  // Not the controlling terminal: the input's own descriptor, written when it is open so.
  if (tty < 0) return STDIN_FILENO;
  // A closed standard output or error must stay closed, not become this terminal.
  if (tty <= STDERR_FILENO) {
    const int high = fcntl(tty, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(tty);
    tty = high;
  }
  return tty;
}

}  // namespace

// Standard output is kept for the error line, so the question goes to stderr, and to the
// terminal the answer comes from when stderr goes elsewhere: nobody answers unseen. A
// terminal question is always asked: one nobody reads still takes its answer from the input.
int ConfirmYesNo(const char* prompt, std::string*) {
  static TerminalInput input = {STDIN_FILENO, false};
  static const int copy = TerminalCopy();
  return AskYesNo(input, STDERR_FILENO, prompt, copy);
}
