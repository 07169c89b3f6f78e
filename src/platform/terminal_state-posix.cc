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

// The user's mode while the question's is set, for EndQuestionMode and for the signals below.
int g_question_fd = -1;
termios g_user_mode;
constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
struct sigaction g_before[sizeof kEndingSignals / sizeof kEndingSignals[0]];
bool g_caught[sizeof kEndingSignals / sizeof kEndingSignals[0]];

// A signal that ends the tool at a question leaves the terminal as the user had it.
void RestoreAndEnd(int signal) {
  if (g_question_fd >= 0) tcsetattr(g_question_fd, TCSANOW, &g_user_mode);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

bool BeginQuestionMode(int fd) {
  termios user, question;
  const pid_t own = getpgrp();
  if (own <= 0 || tcgetpgrp(fd) != own || tcgetattr(fd, &user) != 0) return false;
  question = user;
  question.c_iflag = (question.c_iflag | ICRNL) & ~(INLCR | IGNCR);
  question.c_oflag |= OPOST | ONLCR;
  question.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG;
  if (SameMode(question, user)) return false;
  g_user_mode = user;
  g_question_fd = fd;
  for (std::size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
    // A signal the tool was given ignored stays ignored.
    g_caught[i] = sigaction(kEndingSignals[i], nullptr, &g_before[i]) == 0 && g_before[i].sa_handler == SIG_DFL;
    if (!g_caught[i]) continue;
    struct sigaction restore = {};
    restore.sa_handler = RestoreAndEnd;
    sigemptyset(&restore.sa_mask);
    restore.sa_flags = SA_RESTART;
    sigaction(kEndingSignals[i], &restore, nullptr);
  }
  if (tcsetattr(fd, TCSANOW, &question) != 0) {
    ReportFailure("set the terminal's line mode for the question", errno);
    EndQuestionMode();
    return false;
  }
  return true;
}

void EndQuestionMode() {
  if (g_question_fd < 0) return;
  if (tcsetattr(g_question_fd, TCSANOW, &g_user_mode) != 0) {
    ReportFailure("put back the terminal's mode after the question", errno);
  }
  g_question_fd = -1;
  for (std::size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
    if (g_caught[i]) sigaction(kEndingSignals[i], &g_before[i], nullptr);
  }
}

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
