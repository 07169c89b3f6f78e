#include "platform/linux/terminal_state.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/error_line.h"
#include "platform/linux/terminal_prompt.h"

namespace {

bool SameMode(const termios& a, const termios& b) {
  // Field by field: the structure's padding is never written and may differ.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

// The first line of a small /proc file of process `pid`; empty where it cannot be read.
std::string ProcLine(pid_t pid, const char* file) {
  char path[48];
  std::snprintf(path, sizeof path, "/proc/%d/%s", static_cast<int>(pid), file);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string();
  char text[512];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
}

// What /proc says of process `pid`: its state letter ('T' stopped), parent and group; a state
// of '\0' where it cannot be read (the process is gone).
struct ProcStat {
  char state = '\0';
  int parent = 0;
  int group = 0;
};
ProcStat StatOf(pid_t pid) {
  // "pid (name) state ppid pgrp ...": the name may hold blanks and parentheses, so from the last ')'.
  const std::string stat = ProcLine(pid, "stat");
  const char* close = std::strrchr(stat.c_str(), ')');
  ProcStat facts;
  if (close == nullptr || std::sscanf(close + 1, " %c %d %d", &facts.state, &facts.parent, &facts.group) != 3) {
    return ProcStat();
  }
  return facts;
}

// The parent of process `pid`, from /proc; 0 where it cannot be read.
pid_t ParentOf(pid_t pid) { return StatOf(pid).parent; }

// A group the installer made: its own, or one led by a process that descends from the tool.
bool MadeByInstaller(pid_t group, pid_t installer) {
  if (group == installer) return true;
  const pid_t self = getpid();
  pid_t pid = group;
  for (int depth = 0; depth < 64 && pid > 1; ++depth) {
    pid = ParentOf(pid);
    if (pid == self || pid == installer) return true;
  }
  return false;
}

// No process is left in the group: an installer's child that took the terminal and ended.
bool GroupGone(pid_t group) { return kill(-group, 0) != 0 && errno == ESRCH; }

// Whether process `pid` waits in a read of the terminal `terminal` (its device number), by
// that name or as /dev/tty.
bool ReadsTerminal(pid_t pid, dev_t terminal) {
  long call = -1;
  unsigned long fd = 0;
  const std::string syscall = ProcLine(pid, "syscall");
  if (std::sscanf(syscall.c_str(), "%ld %lx", &call, &fd) != 2 || (call != SYS_read && call != SYS_readv)) {
    return false;
  }
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/fd/%lu", static_cast<int>(pid), fd);
  struct stat info;
  return stat(path, &info) == 0 && S_ISCHR(info.st_mode) && (info.st_rdev == terminal || info.st_rdev == makedev(5, 0));
}

// Whether process `pid` has stopped or gone within about a second, looked at every 5 ms.
bool StoppedSoon(pid_t pid) {
  for (int tries = 0; tries < 200; ++tries) {
    const char state = StatOf(pid).state;
    if (state == '\0' || state == 'T' || state == 't') return true;
    usleep(5000);
  }
  return false;
}

// A read of the terminal begun while the group held it goes on once the group is in the
// background: the kernel looks whose the terminal is only when a read starts. Each process
// of `group` waiting so is stopped, as a background job's read would be (SIGTTIN); continued,
// its read starts again and stops it again. The group's other processes go on. Each is seen
// stopped before the caller goes on: woken by the signal, a reader still takes what was typed
// before it handles it, byte by byte as a shell's read does. One that ignores or holds SIGTTIN
// is stopped outright (SIGSTOP).
void StopReadersLeftIn(pid_t group) {
  struct stat own;
  if (group <= 0 || group == getpgrp() || GroupGone(group) || fstat(STDIN_FILENO, &own) != 0) return;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return;
  std::vector<pid_t> readers;
  while (const dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0 || StatOf(pid).group != group) continue;
    if (ReadsTerminal(pid, own.st_rdev) && kill(pid, SIGTTIN) == 0) readers.push_back(pid);
  }
  closedir(proc);
  for (const pid_t pid : readers) {
    if (!StoppedSoon(pid) && kill(pid, SIGSTOP) == 0) StoppedSoon(pid);
  }
}

// SIGTTOU is held meanwhile, so that taking the foreground back does not stop the tool; where
// it cannot be held, the terminal is left alone.
void RestoreTerminalMode(const TerminalState& state, pid_t installer, bool continued, const std::string& after) {
  SignalsHeld hold({SIGTTOU});
  if (!hold.held()) {
    ReportFailure("hold SIGTTOU to put the terminal back after " + after, errno, "the terminal is left as it is");
    return;
  }
  bool holds = TerminalHolder(STDIN_FILENO) == Holder::kTool;
  if (!holds && TakesTerminalBack(LearnForeground(STDIN_FILENO, installer), state.foreground, continued)) {
    holds = TakeTerminalFrom(STDIN_FILENO, tcgetpgrp(STDIN_FILENO));
    if (!holds) ReportFailure("take the terminal back after " + after, errno, "the next question waits for fg");
  }
  if (!holds) return;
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
  termios userMode = {};
  volatile sig_atomic_t stop = 0;
};
QuestionSignals g_question;

// A signal that ends the tool at a question leaves the terminal as the user had it.
void RestoreAndEnd(int signal) {
  if (g_question.modeSet) tcsetattr(g_question.fd, TCSANOW, &g_question.userMode);
  ::signal(signal, SIG_DFL);
  raise(signal);  // taken once this handler returns
  // The first process of a PID namespace is not ended by its own signal: it ends itself, as
  // the shell reports a job ended by one. The shell, seeing an exit and not a signal, starts no
  // new line after the question's: the tool does.
  if (getpid() == 1) {
    if (write(g_question.fd, "\n", 1) < 0) {
    }
    _exit(128 + signal);
  }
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

bool TakesTerminalBack(const ForegroundFacts& foreground, bool heldAtStart, bool continued) {
  if (!heldAtStart || !foreground.visible) return false;
  return foreground.gone || (!continued && foreground.madeByTool);
}

ForegroundFacts LearnForeground(int fd, pid_t installer) {
  ForegroundFacts facts;
  const pid_t group = tcgetpgrp(fd);
  facts.visible = group > 0 && getpgrp() > 0;
  if (!facts.visible) return facts;
  facts.gone = GroupGone(group);
  facts.madeByTool = MadeByInstaller(group, installer);
  return facts;
}

BeforeAsking DecideBeforeAsking(const QuestionFacts& facts) {
  if (facts.holder != Holder::kAnother) return BeforeAsking::kAsk;
  // At a question the tool held the terminal when it began, and no stop of the user's is
  // pending: what its installers left is the tool's to take back.
  if (TakesTerminalBack(facts.foreground, true, false)) return BeforeAsking::kTakeBack;
  return facts.firstOfNamespace || facts.canStop ? BeforeAsking::kWaitForFg : BeforeAsking::kDecline;
}

QuestionFacts LearnQuestionFacts(int fd) {
  QuestionFacts facts;
  facts.holder = TerminalHolder(fd);
  if (facts.holder == Holder::kAnother) facts.foreground = LearnForeground(fd, 0);
  struct sigaction action;
  sigset_t mask;
  facts.canStop = sigaction(SIGTTIN, nullptr, &action) == 0 && action.sa_handler == SIG_DFL &&
                  sigprocmask(SIG_BLOCK, nullptr, &mask) == 0 && !sigismember(&mask, SIGTTIN);
  facts.firstOfNamespace = getpid() == 1;
  return facts;
}

bool TakeTerminalFrom(int fd, pid_t group) {
  const SignalsHeld hold({SIGTTOU});
  if (!hold.held() || tcsetpgrp(fd, getpgrp()) != 0) return false;
  StopReadersLeftIn(group);
  return true;
}

// An installer may leave the terminal raw, in the background, or the input non-blocking; the
// next question and whoever reads the input after the tool need them back.
void SaveTerminal(TerminalState* state) {
  state->hasTerminal = tcgetattr(STDIN_FILENO, &state->mode) == 0;
  state->foreground = state->hasTerminal && TerminalHolder(STDIN_FILENO) == Holder::kTool;
  state->inputFlags = fcntl(STDIN_FILENO, F_GETFL);
  state->continues.emplace(true);
}

bool InstallerGetsOwnGroup(const TerminalState& state) { return state.foreground && getpgrp() > 0; }

void FollowInstallerStop(TerminalState& state, pid_t installer, int signal) {
  {
    const SignalsHeld hold({SIGTTOU});
    if (hold.held() && tcgetpgrp(STDIN_FILENO) == installer) tcsetpgrp(STDIN_FILENO, getpgrp());
  }
  // The whole job stops, as a Ctrl-Z would have stopped it with the installer in it: a wrapper
  // that started the tool (sh -c) too, so that the shell sees its job stopped. The tool stops
  // within the call, and it returns once the job is continued.
  const int stop = signal == SIGTTIN || signal == SIGTTOU ? signal : SIGTSTP;
  if (kill(0, stop) != 0) StopWithJob(stop);
  // fg gave the terminal back to the tool's job: the installer has it again, as before its stop.
  if (TerminalHolder(STDIN_FILENO) == Holder::kTool) {
    const SignalsHeld hold({SIGTTOU});
    if (hold.held() && tcsetpgrp(STDIN_FILENO, installer) == 0) state.continues.emplace(true);
  }
  kill(-installer, SIGCONT);
}

void RestoreTerminal(TerminalState& state, pid_t installer, const char* after) {
  const bool continued = state.continues && state.continues->continued();
  state.continues.reset();
  if (state.hasTerminal) RestoreTerminalMode(state, installer, continued, after);
  // Whoever reads the input after the tool must find it as the tool found it.
  const int flags = fcntl(STDIN_FILENO, F_GETFL);
  if (state.inputFlags != -1 && flags != -1 && flags != state.inputFlags &&
      fcntl(STDIN_FILENO, F_SETFL, state.inputFlags) != 0) {
    ReportFailure(std::string("put back standard input's flags after ") + after, errno);
  }
}

QuestionMode::QuestionMode(int fd) {
  termios user;
  if (TerminalHolder(fd) != Holder::kTool || tcgetattr(fd, &user) != 0) return;
  holds_ = true;
  // A key is awaited only where these are let through (Wait); meanwhile a read from the
  // background fails (EIO) instead of stopping the tool, and drawing it never stops it.
  held_.emplace(std::initializer_list<int>{SIGTSTP, SIGTTIN, SIGTTOU});
  termios question = user;
  question.c_iflag = (question.c_iflag | ICRNL) & ~(INLCR | IGNCR);
  question.c_oflag |= OPOST | ONLCR;
  question.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG;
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
  g_question.fd = -1;
}

QuestionWait QuestionMode::Wait() const {
  if (!holds_ || !held_->held()) return QuestionWait();
  return QuestionWait{&held_->before(), &g_question.stop, kHastyEnterMs};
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
