#include "platform/terminal_state-posix.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

// --- Whether the user stopped and continued the tool while an installer ran.
volatile sig_atomic_t g_continued = 0;
struct sigaction g_before_continue;
bool g_watching = false;

void NoteContinue(int) { g_continued = 1; }

void WatchForContinue() {
  g_continued = 0;
  struct sigaction note = {};
  note.sa_handler = NoteContinue;
  sigemptyset(&note.sa_mask);
  note.sa_flags = SA_RESTART;
  g_watching = sigaction(SIGCONT, &note, &g_before_continue) == 0;
}

bool StopWatchingForContinue() {
  if (g_watching) sigaction(SIGCONT, &g_before_continue, nullptr);
  g_watching = false;
  return g_continued != 0;
}

// The parent of process `pid`, from /proc; 0 where it cannot be read.
pid_t ParentOf(pid_t pid) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[512];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return 0;
  text[n] = '\0';
  // "pid (name) state ppid ...": the name may hold blanks and parentheses, so from the last ')'.
  const char* close = std::strrchr(text, ')');
  int parent = 0;
  return close != nullptr && std::sscanf(close + 1, " %*c %d", &parent) == 1 ? parent : 0;
}

// A group the installer made: its own, or one led by a process that descends from the tool.
bool MadeByInstaller(pid_t group, pid_t installer) {
  if (group <= 0) return false;
  if (group == installer) return true;
  const pid_t self = getpid();
  pid_t pid = group;
  for (int depth = 0; depth < 64 && pid > 1; ++depth) {
    pid = ParentOf(pid);
    if (pid == self || pid == installer) return true;
  }
  return false;
}

// SIGTTOU is held meanwhile, so that taking the foreground back from the installer's group
// does not stop the tool; where it cannot be held, the terminal is left alone.
void RestoreTerminalMode(const TerminalState& state, pid_t installer, bool continued, const std::string& after) {
  sigset_t hold, old;
  sigemptyset(&hold);
  sigaddset(&hold, SIGTTOU);
  if (sigprocmask(SIG_BLOCK, &hold, &old) != 0) {
    ReportFailure("hold SIGTTOU to put the terminal back after " + after, errno, "the terminal is left as it is");
    return;
  }
  const pid_t own = getpgrp();
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  bool holds = own > 0 && foreground == own;
  // Anyone else holding it was given it by the user (a shell after Ctrl-Z and bg, su's shell,
  // a pager started meanwhile): a background job leaves the terminal alone, and its next
  // question waits for fg.
  if (!holds && own > 0 && state.foreground && !continued && MadeByInstaller(foreground, installer)) {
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

// --- The question's line mode. The user's mode while the question's is set, for
// EndQuestionMode and for the signal handlers below, and the question to show again.
int g_question_fd = -1;
bool g_mode_set = false;
termios g_user_mode, g_question_mode;
std::string g_question;
int g_question_out[2] = {-1, -1};
constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr std::size_t kEndingCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
struct sigaction g_before[kEndingCount], g_before_stop, g_before_continue_question;
bool g_caught[kEndingCount], g_stop_caught = false, g_continue_caught = false;

bool HoldsTerminal(int fd) {
  const pid_t own = getpgrp();
  return own > 0 && tcgetpgrp(fd) == own;
}

// A signal that ends the tool at a question leaves the terminal as the user had it.
void RestoreAndEnd(int signal) {
  if (g_mode_set) tcsetattr(g_question_fd, TCSANOW, &g_user_mode);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void StopAtQuestion(int);

bool Catch(int signal, void (*handler)(int), struct sigaction* before) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // A signal the tool was given ignored stays ignored.
  if (sigaction(signal, nullptr, before) != 0 || before->sa_handler != SIG_DFL) return false;
  return sigaction(signal, &action, nullptr) == 0;
}

// Ctrl-Z at a question: the user's mode back for the shell, then the stop itself.
void StopAtQuestion(int) {
  const int saved = errno;
  if (g_mode_set) tcsetattr(g_question_fd, TCSANOW, &g_user_mode);
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the stop happens here
  struct sigaction again = {};
  again.sa_handler = StopAtQuestion;
  sigemptyset(&again.sa_mask);
  again.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &again, nullptr);
  errno = saved;
}

// Continued at a question (fg, after Ctrl-Z or a stop for the terminal): where the tool holds
// the terminal, the half-typed line went with the old screen, and the question is shown again
// in its own mode. In the background nothing: the read stops the tool until fg.
void ShowQuestionAgain(int) {
  const int saved = errno;
  if (HoldsTerminal(g_question_fd)) {
    tcflush(g_question_fd, TCIFLUSH);
    if (g_mode_set) tcsetattr(g_question_fd, TCSANOW, &g_question_mode);
    for (const int fd : g_question_out) {
      for (std::size_t done = 0; fd >= 0 && done < g_question.size();) {
        const ssize_t n = write(fd, g_question.data() + done, g_question.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
    }
  }
  errno = saved;
}

}  // namespace

// An installer may leave the terminal raw, in the background, or the input non-blocking; the
// next question and whoever reads the input after the tool need them back.
void SaveTerminal(TerminalState* state) {
  state->hasTerminal = tcgetattr(STDIN_FILENO, &state->mode) == 0;
  const pid_t own = getpgrp();
  state->foreground = state->hasTerminal && own > 0 && tcgetpgrp(STDIN_FILENO) == own;
  state->inputFlags = fcntl(STDIN_FILENO, F_GETFL);
  WatchForContinue();
}

void RestoreTerminal(const TerminalState& state, pid_t installer, const char* after) {
  const bool continued = StopWatchingForContinue();
  if (state.hasTerminal) RestoreTerminalMode(state, installer, continued, after);
  // Whoever reads the input after the tool must find it as the tool found it.
  const int flags = fcntl(STDIN_FILENO, F_GETFL);
  if (state.inputFlags != -1 && flags != -1 && flags != state.inputFlags &&
      fcntl(STDIN_FILENO, F_SETFL, state.inputFlags) != 0) {
    ReportFailure(std::string("put back standard input's flags after ") + after, errno);
  }
}

bool BeginQuestionMode(int fd, const std::string& question, int out, int copy) {
  termios user;
  if (!HoldsTerminal(fd) || tcgetattr(fd, &user) != 0) return false;
  g_question = question;
  g_question_out[0] = out;
  g_question_out[1] = copy;
  g_question_mode = user;
  g_question_mode.c_iflag = (g_question_mode.c_iflag | ICRNL) & ~(INLCR | IGNCR);
  g_question_mode.c_oflag |= OPOST | ONLCR;
  g_question_mode.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG;
  g_user_mode = user;
  g_question_fd = fd;
  g_mode_set = !SameMode(g_question_mode, user);
  if (g_mode_set) {
    for (std::size_t i = 0; i < kEndingCount; ++i) g_caught[i] = Catch(kEndingSignals[i], RestoreAndEnd, &g_before[i]);
  }
  g_stop_caught = Catch(SIGTSTP, StopAtQuestion, &g_before_stop);
  g_continue_caught = Catch(SIGCONT, ShowQuestionAgain, &g_before_continue_question);
  if (g_mode_set && tcsetattr(fd, TCSANOW, &g_question_mode) != 0) {
    ReportFailure("set the terminal's line mode for the question", errno);
    EndQuestionMode();
    return false;
  }
  return true;
}

void EndQuestionMode() {
  if (g_question_fd < 0) return;
  if (g_stop_caught) sigaction(SIGTSTP, &g_before_stop, nullptr);
  if (g_continue_caught) sigaction(SIGCONT, &g_before_continue_question, nullptr);
  g_stop_caught = g_continue_caught = false;
  if (g_mode_set && tcsetattr(g_question_fd, TCSANOW, &g_user_mode) != 0) {
    ReportFailure("put back the terminal's mode after the question", errno);
  }
  if (g_mode_set) {
    for (std::size_t i = 0; i < kEndingCount; ++i) {
      if (g_caught[i]) sigaction(kEndingSignals[i], &g_before[i], nullptr);
    }
  }
  g_mode_set = false;
  g_question_fd = -1;
}
