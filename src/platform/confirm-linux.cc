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

// Whose the terminal is. By the groups' numbers where they can be seen; where they cannot
// (0 in a PID namespace: the groups live outside it) by a read that cannot wait and cannot stop
// the tool: with SIGTTIN held, a read from the background fails at once (EIO), while the
// foreground's finds nothing yet (EAGAIN) or the first byte of an answer typed ahead, which
// is kept for the question.
enum class Holder { kTool, kAnother, kUnknown };

Holder TerminalHolder(TerminalInput& input) {
  const pid_t own = getpgrp();
  const pid_t foreground = tcgetpgrp(input.fd);
  if (foreground < 0) return Holder::kUnknown;
  if (own > 0 && foreground > 0) return foreground == own ? Holder::kTool : Holder::kAnother;
  const int fd = open("/proc/self/fd/0", O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Holder::kUnknown;
  sigset_t hold, old;
  sigemptyset(&hold);
  sigaddset(&hold, SIGTTIN);
  Holder holder = Holder::kUnknown;
  if (sigprocmask(SIG_BLOCK, &hold, &old) == 0) {
    char c;
    const ssize_t n = read(fd, &c, 1);
    if (n == 1) input.pending = static_cast<unsigned char>(c);
    if (n == 1 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) holder = Holder::kTool;
    if (n < 0 && errno == EIO) holder = Holder::kAnother;
    sigprocmask(SIG_SETMASK, &old, nullptr);
  }
  close(fd);
  return holder;
}

volatile sig_atomic_t g_continued = 0;
void NoteContinue(int) { g_continued = 1; }

// Stops the tool's job as a read of the terminal would (SIGTTIN); true once it was stopped and
// continued, false where it cannot be stopped (SIGTTIN ignored or held, an orphaned group,
// the first process of a PID namespace).
bool StopForTerminal() {
  struct sigaction action, note = {}, before;
  sigset_t mask;
  if (sigaction(SIGTTIN, nullptr, &action) != 0 || action.sa_handler != SIG_DFL) return false;
  if (sigprocmask(SIG_BLOCK, nullptr, &mask) != 0 || sigismember(&mask, SIGTTIN)) return false;
  note.sa_handler = NoteContinue;
  sigemptyset(&note.sa_mask);
  note.sa_flags = SA_RESTART;
  if (sigaction(SIGCONT, &note, &before) != 0) return false;
  g_continued = 0;
  kill(0, SIGTTIN);
  sigaction(SIGCONT, &before, nullptr);
  return g_continued != 0;
}

// Writes `text` where the user looks: the terminal's copy, else standard error. SIGTTOU is held
// meanwhile, so that a terminal set to stop background output does not stop the tool here.
void Tell(int copy, const std::string& text) {
  sigset_t hold, old;
  sigemptyset(&hold);
  sigaddset(&hold, SIGTTOU);
  const bool held = sigprocmask(SIG_BLOCK, &hold, &old) == 0;
  const int fd = copy >= 0 ? copy : STDERR_FILENO;
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0 && errno != EINTR) break;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (held) sigprocmask(SIG_SETMASK, &old, nullptr);
}

// A job in the background waits for the terminal before it asks, so that the question comes
// once the user brings it back (fg) and is shown where it is answered; the terminal says once
// why nothing happens meanwhile. Empty when the tool may ask; else why it cannot.
std::string WaitForTerminal(TerminalInput& input, int copy) {
  bool told = false;
  for (;;) {
    if (TerminalHolder(input) != Holder::kAnother) return std::string();  // the tool's, or cannot tell
    if (!told) {
      Tell(copy, "usboffer waits in the background for the terminal: bring it back with fg\n");
      told = true;
    }
    if (StopForTerminal()) {
      // Continued: by fg, whose shell may hand the terminal over just after the SIGCONT (zsh
      // does), or by bg, after which the tool stops again.
      for (int tries = 0; tries < 20 && TerminalHolder(input) == Holder::kAnother; ++tries) usleep(10000);
      continue;
    }
    if (getpid() != 1) {
      return "the terminal belongs to another job, and this one cannot stop to wait for it (SIGTTIN is ignored, held, "
             "or no shell can bring it back)";
    }
    // The first process of a PID namespace is never stopped by its own signal: it looks again
    // now and then, asleep in between.
    usleep(250000);
  }
}

}  // namespace

// Standard output is kept for the error line, so the question goes to stderr, and to the
// terminal the answer comes from when stderr goes elsewhere: nobody answers unseen. A
// terminal question is always asked: one nobody reads still takes its answer from the input.
int ConfirmYesNo(const char* prompt, std::string* notShown) {
  static TerminalInput input = {STDIN_FILENO, false};
  static const int copy = TerminalCopy();
  if (!input.ended && isatty(input.fd)) {
    const std::string why = WaitForTerminal(input, copy);
    if (!why.empty()) {
      if (notShown != nullptr) *notShown = why;
      return kModalCancel;
    }
  }
  const bool ownMode = !input.ended && BeginQuestionMode(STDIN_FILENO, QuestionText(prompt), STDERR_FILENO, copy);
  const int answer = AskYesNo(input, STDERR_FILENO, prompt, copy);
  if (ownMode) EndQuestionMode();
  return answer;
}
