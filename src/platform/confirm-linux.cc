#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "platform/confirm.h"
#include "platform/terminal_prompt.h"
#include "platform/terminal_state-posix.h"

namespace {

// Which terminal a descriptor is open on, whatever name opened it: through /dev/tty, fstat
// sees the device 5:0, not the terminal it stands for. Empty when it is no terminal.
std::string TerminalIdentity(int fd) {
  if (!isatty(fd)) return std::string();
  unsigned int device = 0;
  if (ioctl(fd, TIOCGDEV, &device) == 0) return "device " + std::to_string(device);
  const char* name = ttyname(fd);
  return name != nullptr ? std::string("name ") + name : std::string();
}

// `path` opened for writing, when it is the terminal `identity` names.
int OpenTerminal(const char* path, const std::string& identity) {
  const int fd = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0 && TerminalIdentity(fd) != identity) {
    close(fd);
    return -1;
  }
  return fd;
}

// The terminal the answer is typed on, when standard error does not show the question there
// (2>log, 2>&-, a pipe), so that it is shown exactly once where it is answered: the
// controlling terminal, else the input's terminal by its name, else the input itself when it
// is open for writing. -1 when the input is no terminal or standard error is that terminal.
int TerminalCopy() {
  const std::string input = TerminalIdentity(STDIN_FILENO);
  if (input.empty() || TerminalIdentity(STDERR_FILENO) == input) return -1;
  int tty = OpenTerminal("/dev/tty", input);
  if (tty < 0) {
    const char* name = ttyname(STDIN_FILENO);
    if (name != nullptr) tty = OpenTerminal(name, input);
  }
  if (tty < 0) {
    const int flags = fcntl(STDIN_FILENO, F_GETFL);
    return flags != -1 && (flags & O_ACCMODE) != O_RDONLY ? STDIN_FILENO : -1;
  }
  // A closed standard output or error must stay closed, not become this terminal.
  if (tty <= STDERR_FILENO) {
    const int high = fcntl(tty, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(tty);
    tty = high;
  }
  return tty;
}

// A background job stops before it asks, as its read of the terminal would stop it, so that
// the question comes once the user brings it back (fg) and is shown where it is answered.
// Where the stop cannot happen (SIGTTIN ignored or held, an orphaned group) it asks at once.
void WaitForForeground(int fd) {
  const pid_t foreground = tcgetpgrp(fd);
  if (foreground <= 0 || foreground == getpgrp()) return;
  struct sigaction action;
  sigset_t mask;
  if (sigaction(SIGTTIN, nullptr, &action) != 0 || action.sa_handler != SIG_DFL) return;
  if (sigprocmask(SIG_BLOCK, nullptr, &mask) != 0 || sigismember(&mask, SIGTTIN)) return;
  kill(0, SIGTTIN);
}

}  // namespace

// Standard output is kept for the error line, so the question goes to stderr, and to the
// terminal the answer comes from when stderr goes elsewhere: nobody answers unseen. A
// terminal question is always asked: one nobody reads still takes its answer from the input.
int ConfirmYesNo(const char* prompt, std::string*) {
  static TerminalInput input = {STDIN_FILENO, false};
  static const int copy = TerminalCopy();
  if (!input.ended) WaitForForeground(STDIN_FILENO);
  const bool ownMode = !input.ended && BeginQuestionMode(STDIN_FILENO);
  const int answer = AskYesNo(input, STDERR_FILENO, prompt, copy);
  if (ownMode) EndQuestionMode();
  return answer;
}
