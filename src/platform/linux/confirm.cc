#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/confirm.h"
#include "platform/error_line.h"
#include "platform/linux/terminal_prompt.h"
#include "platform/linux/terminal_state.h"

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

// The terminal's copy for the run: opened at the first question, closed when the tool ends.
class TerminalCopyForRun {
 public:
  TerminalCopyForRun() : fd_(TerminalCopy()) {}
  ~TerminalCopyForRun() {
    if (fd_ > STDERR_FILENO) close(fd_);
  }
  TerminalCopyForRun(const TerminalCopyForRun&) = delete;
  TerminalCopyForRun& operator=(const TerminalCopyForRun&) = delete;
  int fd() const { return fd_; }

 private:
  const int fd_;
};

// Writes `text` where the user looks: the terminal's copy, else standard error. SIGTTOU is held
// meanwhile, so that a terminal set to stop background output does not stop the tool here.
void Tell(int copy, const std::string& text) {
  const SignalsHeld hold({SIGTTOU});
  const int fd = copy >= 0 ? copy : STDERR_FILENO;
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0 && errno != EINTR) break;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
}

// A job in the background waits for the terminal before it asks, so that the question comes
// once the user brings it back (fg) and is shown where it is answered; the terminal says once
// why nothing happens meanwhile.
// Empty when the tool may ask; else why it cannot.
std::string WaitForTerminal(TerminalInput& input, int copy) {
  const std::string cannot =
      "the terminal belongs to another job, and this one cannot stop to wait for it (SIGTTIN is ignored, held, "
      "or no shell can bring it back)";
  bool told = false;
  for (;;) {
    const QuestionFacts facts = LearnQuestionFacts(input.fd);
    switch (DecideBeforeAsking(facts)) {
      case BeforeAsking::kAsk:
        return std::string();
      case BeforeAsking::kDecline:
        return cannot;
      case BeforeAsking::kWaitForFg:
        break;
    }
    if (!told) {
      Tell(copy, "usboffer waits in the background for the terminal: bring it back with fg\n");
      told = true;
    }
    // The first process of a PID namespace is never stopped by its own signal (the read
    // would only spin): it looks again now and then, asleep in between.
    if (facts.firstOfNamespace) {
      usleep(250000);
      continue;
    }
    if (!StopUntilForeground(input.fd)) return cannot;
    // Continued. A shell's fg hands the terminal over before its SIGCONT (bash, dash, zsh, ksh,
    // mksh, ash, yash, fish and tcsh all do), so the look above is decided: a tool still in the
    // background was continued by bg, and stops again.
  }
}

// Why no answer can be read from an input that has ended, for the tool's line.
std::string WhyEnded(const TerminalInput& input) {
  if (input.error == 0) return "standard input has ended";
  return "standard input cannot be read, " + ErrorWords(input.error);
}

// Children an installer left come to the tool (start-up); those that end while a question
// waits are reaped at once, not left as zombies until the next installer. No installer runs
// meanwhile, so no wait of the tool's own can lose its child here.
void ReapOrphans(int) {
  const int saved = errno;
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  errno = saved;
}

}  // namespace

// Standard output is kept for the error line, so the question goes to stderr, and to the
// terminal the answer comes from when stderr goes elsewhere: nobody answers unseen. A
// terminal question is always asked: one nobody reads still takes its answer from the input.
Answer ConfirmYesNo(const char* prompt, NoAnswer* noAnswer) {
  // What a run's questions share: whether the input has ended, and the terminal's copy.
  static TerminalInput input = {STDIN_FILENO, false};
  static const TerminalCopyForRun terminalCopy;
  const int copy = terminalCopy.fd();
  const SignalHandled orphans(SIGCHLD, ReapOrphans, true, SignalHandled::When::kAlways);
  ReapOrphans(0);
  if (input.ended || !isatty(input.fd)) {
    // From a pipe or a file every line counts, as it was written before the question.
    const Answer answer = AskYesNo(input, STDERR_FILENO, prompt, copy).value_or(Answer::kDismissed);
    if (input.ended && !isatty(input.fd) && noAnswer != nullptr) noAnswer->notRead = WhyEnded(input);
    return answer;
  }
  for (;;) {
    const std::string why = WaitForTerminal(input, copy);
    if (!why.empty()) {
      if (noAnswer != nullptr) noAnswer->notShown = why;
      return Answer::kDismissed;
    }
    int stop = 0;
    {
      const QuestionMode mode(input.fd);
      const std::optional<Answer> answer = AskYesNo(input, STDERR_FILENO, prompt, copy, mode.Wait());
      if (answer) return *answer;
      stop = mode.stopSignal();
    }
    if (stop != 0) {
      // Ctrl-Z: the job stops with its terminal as the user had it; fg draws the question anew.
      StopWithJob(stop);
    } else if (TerminalHolder(input.fd) != Holder::kAnother) {
      input.ended = true;  // not in the background, yet the read failed: the terminal hung up
      return Answer::kDismissed;
    }
    // In the background: WaitForTerminal stops the tool until fg.
  }
}
