#include "platform/linux/terminal_state.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/error_line.h"
#include "platform/linux/terminal_prompt.h"

namespace {

bool SameMode(const termios& a, const termios& b) {
  // Field by field: the structure's padding is never written and may differ.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

// SIGTTOU is held meanwhile, so that a mode set from the background does not stop the tool.
void RestoreTerminalMode(const TerminalState& state, const std::string& after) {
  SignalsHeld hold({SIGTTOU});
  if (!hold.held()) {
    ReportFailure("hold SIGTTOU to put the terminal back after " + after, errno, "the terminal is left as it is");
    return;
  }
  if (TerminalHolder(STDIN_FILENO) == Holder::kAnother) return;  // the shell's to set now
  termios now;
  if (tcgetattr(STDIN_FILENO, &now) == 0 && !SameMode(now, state.mode) &&
      tcsetattr(STDIN_FILENO, TCSADRAIN, &state.mode) != 0) {
    ReportFailure("put back the terminal's mode after " + after, errno);
  }
  // Keys typed while the installer ran were meant for it: none answers the next question.
  if (tcflush(STDIN_FILENO, TCIFLUSH) != 0) {
    ReportFailure("discard the keys typed during " + after, errno, "they may answer the next question");
  }
}

// What the question's signal handlers reach, the terminal owner's only file-scope state: the
// user's mode while the question's own is set, and a stop the user asked for.
struct QuestionSignals {
  int fd = -1;
  bool modeSet = false;
  bool anotherSession = false;  // the terminal is another session's: its keys send us nothing
  termios userMode = {};
  volatile sig_atomic_t stop = 0;
};
QuestionSignals g_question;

// A signal that ends the tool at a question leaves the terminal as the user had it.
void RestoreAndEnd(int signal) {
  if (g_question.modeSet) tcsetattr(g_question.fd, TCSANOW, &g_question.userMode);
  // Where the shell sees an exit and not a signal (a launcher's session, or the first process
  // of a PID namespace) it starts no new line after the question's: the tool does.
  if ((g_question.anotherSession || getpid() == 1) && write(g_question.fd, "\n", 1) < 0) {
  }
  ::signal(signal, SIG_DFL);
  raise(signal);  // taken once this handler returns
  // The first process of a PID namespace is not ended by its own signal: it ends itself, as
  // the shell reports a job ended by one.
  if (getpid() == 1) _exit(128 + signal);
}

void NoteStop(int signal) { g_question.stop = signal; }

}  // namespace

Holder TerminalHolder(int fd) {
  const pid_t own = getpgrp();
  const pid_t foreground = tcgetpgrp(fd);
  if (foreground < 0) return Holder::kUnknown;
  if (own > 0 && foreground > 0) return foreground == own ? Holder::kTool : Holder::kAnother;
  SignalsHeld hold({SIGTTIN});
  if (!hold.held()) return Holder::kUnknown;
  char none;
  const ssize_t n = read(fd, &none, 0);
  if (n == 0) return Holder::kTool;
  return n < 0 && errno == EIO ? Holder::kAnother : Holder::kUnknown;
}

BeforeAsking DecideBeforeAsking(const QuestionFacts& facts) {
  if (facts.holder != Holder::kAnother) return BeforeAsking::kAsk;
  return facts.firstOfNamespace || facts.canStop ? BeforeAsking::kWaitForFg : BeforeAsking::kDecline;
}

QuestionFacts LearnQuestionFacts(int fd) {
  QuestionFacts facts;
  facts.holder = TerminalHolder(fd);
  struct sigaction action;
  sigset_t mask;
  facts.canStop = sigaction(SIGTTIN, nullptr, &action) == 0 && action.sa_handler == SIG_DFL &&
                  sigprocmask(SIG_BLOCK, nullptr, &mask) == 0 && !sigismember(&mask, SIGTTIN);
  facts.firstOfNamespace = getpid() == 1;
  return facts;
}

// An installer that shares the terminal (where it could not get one of its own) may leave it raw
// or the input non-blocking; the next question and whoever reads the input after the tool need
// them back.
void SaveTerminal(TerminalState* state) {
  state->hasTerminal = tcgetattr(STDIN_FILENO, &state->mode) == 0;
  state->inputFlags = fcntl(STDIN_FILENO, F_GETFL);
  struct stat input, other;
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    state->sameAsInput[fd - 1] = state->hasTerminal && isatty(fd) && fstat(STDIN_FILENO, &input) == 0 &&
                                 fstat(fd, &other) == 0 && input.st_rdev == other.st_rdev;
  }
}

void RestoreTerminal(TerminalState& state, const char* after) {
  if (state.hasTerminal) RestoreTerminalMode(state, after);
  // Whoever reads the input after the tool must find it as the tool found it.
  const int flags = fcntl(STDIN_FILENO, F_GETFL);
  if (state.inputFlags != -1 && flags != -1 && flags != state.inputFlags &&
      fcntl(STDIN_FILENO, F_SETFL, state.inputFlags) != 0) {
    ReportFailure(std::string("put back standard input's flags after ") + after, errno);
  }
}

QuestionMode::QuestionMode(int fd) {
  termios user;
  // Where no controlling terminal tells whose it is (setsid, a launcher's new session), the
  // question's rules hold all the same.
  if (TerminalHolder(fd) == Holder::kAnother || tcgetattr(fd, &user) != 0) return;
  holds_ = true;
  // A key is awaited only where these are let through (Wait); meanwhile a read from the
  // background fails (EIO) instead of stopping the tool, and drawing it never stops it.
  held_.emplace(std::initializer_list<int>{SIGTSTP, SIGTTIN, SIGTTOU});
  termios question = user;
  question.c_iflag = (question.c_iflag | ICRNL) & ~(INLCR | IGNCR);
  question.c_oflag |= OPOST | ONLCR;
  question.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG;
  // Another session's terminal (setsid, a launcher's new session) would send Ctrl-C to that
  // session's job, the launcher, and leave the tool reading the shell's keys: the keys come to
  // the tool instead, each ending a line, and end it as their signals would.
  g_question.anotherSession = tcgetsid(fd) == -1;
  if (g_question.anotherSession) {
    question.c_lflag = (question.c_lflag & ~ISIG) | IEXTEN;
    const int signals[] = {SIGINT, SIGQUIT};
    const cc_t keys[] = {user.c_cc[VINTR], user.c_cc[VQUIT]};
    const int ends[] = {VEOL, VEOL2};
    for (int i = 0; i < 2; ++i) {
      if (keys[i] == _POSIX_VDISABLE) continue;
      question.c_cc[ends[i]] = keys[i];
      signalKeys_[i][0] = signals[i];
      signalKeys_[i][1] = keys[i];
    }
  }
  g_question.userMode = user;
  g_question.fd = fd;
  g_question.modeSet = !SameMode(question, user);
  g_question.stop = 0;
  const int ending[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
  for (std::size_t i = 0; i < 4; ++i) handled_[i].emplace(ending[i], RestoreAndEnd, true);
  handled_[4].emplace(SIGTSTP, NoteStop, false);
  if (g_question.modeSet && tcsetattr(fd, TCSANOW, &question) != 0) {
    ReportFailure("set the terminal's line mode for the question", errno);
    g_question.modeSet = false;
  }
  // Only keys typed once the question is there answer it: a second Enter meant for the shell,
  // or one more after the last answer, must not say Yes to an installer nobody saw.
  if (tcflush(fd, TCIFLUSH) != 0) {
    ReportFailure("discard the keys typed before the question", errno, "they may answer it");
  }
}

QuestionMode::~QuestionMode() {
  if (!holds_) return;
  if (g_question.modeSet && tcsetattr(g_question.fd, TCSANOW, &g_question.userMode) != 0) {
    ReportFailure("put back the terminal's mode after the question", errno);
  }
  g_question.modeSet = false;
  g_question.anotherSession = false;
  g_question.fd = -1;
}

QuestionWait QuestionMode::Wait() const {
  if (!holds_ || !held_->held()) return QuestionWait();
  QuestionWait wait;
  wait.mask = &held_->before();
  wait.stopped = &g_question.stop;
  wait.hastyMs = kHastyEnterMs;
  std::memcpy(wait.signalKeys, signalKeys_, sizeof signalKeys_);
  return wait;
}

int QuestionMode::stopSignal() const { return g_question.stop; }

// A read of no bytes: the kernel stops a background job at it (SIGTTIN) and lets a foreground
// one through, in one step, so that an fg typed just before cannot leave the tool stopped with
// nobody to continue it.
bool StopUntilForeground(int fd) {
  // Not restarted: a continue returns here, and the caller looks whose the terminal is.
  const ContinueWatch watch(false);
  if (!watch.active()) return false;
  char none;
  const ssize_t n = read(fd, &none, 0);
  return n == 0 || watch.continued();
}

void StopWithJob(int signal) {
  if (getpid() != 1) {
    raise(signal);  // stopped here; the return is the continue
    return;
  }
  SignalsHeld hold({SIGCONT});
  const ContinueWatch resume(true);
  if (!hold.held() || !resume.active()) return;
  sigset_t wait = hold.before();
  sigdelset(&wait, SIGCONT);
  while (!resume.continued()) sigsuspend(&wait);
}
