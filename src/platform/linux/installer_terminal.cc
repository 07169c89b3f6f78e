#include "platform/linux/installer_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/error_line.h"
#include "platform/linux/signals.h"

namespace {

// What the relay's signal handlers reach: the pipe that wakes its poll, and the user's mode, put
// back by a signal that ends the tool while keys are relayed.
struct RelaySignals {
  int wake = -1;
  int user = -1;
  volatile sig_atomic_t raw = 0;
  termios mode = {};
};
RelaySignals g_relay;

void Wake(int signal) {
  const int saved = errno;
  const char byte = static_cast<char>(signal);
  if (write(g_relay.wake, &byte, 1) < 0) {
    // The pipe is full: a wake is pending already.
  }
  errno = saved;
}

// SIGTERM, a hang-up or a crash while the terminal is raw: the user gets their mode back first.
void PutBackAndEnd(int signal) {
  if (g_relay.raw) tcsetattr(g_relay.user, TCSANOW, &g_relay.mode);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void WriteAll(int fd, const char* data, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal is gone: what the installer writes has nowhere to go
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

KeyAction ActOnKey(unsigned char key, const termios& installerMode) {
  const cc_t suspend = installerMode.c_cc[VSUSP];
  if ((installerMode.c_lflag & ISIG) != 0 && suspend != _POSIX_VDISABLE && key == suspend) return KeyAction::kSuspend;
  return KeyAction::kPass;
}

termios RelayMode(const termios& user) {
  termios raw = user;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

std::unique_ptr<InstallerTerminal> InstallerTerminal::Open(int userFd, const TerminalState& user, int* error) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) {
    *error = errno;
    return nullptr;
  }
  char path[128];
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, path, sizeof path) != 0 ||
      tcsetattr(master, TCSANOW, &user.mode) != 0) {  // on a master, the mode of its other side
    *error = errno;
    close(master);
    return nullptr;
  }
  // The installer's output goes where the user sees the terminal: the tool's own output or error
  // where that is the terminal, else the terminal itself.
  int output = user.sameAsInput[0] ? STDOUT_FILENO : user.sameAsInput[1] ? STDERR_FILENO : -1;
  bool ownOutput = false;
  if (output < 0) {
    output = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    ownOutput = output >= 0;
    if (output < 0) output = userFd;  // read and write as a terminal opened by the shell is
  }
  std::unique_ptr<InstallerTerminal> terminal(
      new InstallerTerminal(userFd, output, ownOutput, master, path, user.mode));
  terminal->CopyWindowSize();
  return terminal;
}

InstallerTerminal::InstallerTerminal(int userFd, int outputFd, bool ownOutput, int master, std::string path,
                                     const termios& userMode)
    : user_(userFd), output_(outputFd), ownOutput_(ownOutput), master_(master), path_(std::move(path)),
      userMode_(userMode) {}

InstallerTerminal::~InstallerTerminal() {
  GiveKeysBack();
  // Whatever the installer left on its terminal now reads end of file, or an error.
  close(master_);
  if (ownOutput_) close(output_);
}

void InstallerTerminal::TakeKeys() {
  // Where no controlling terminal tells whose it is (setsid), the keys are relayed all the same.
  if (raw_ || TerminalHolder(user_) == Holder::kAnother) return;
  const SignalsHeld hold({SIGTTOU});
  g_relay.mode = userMode_;
  g_relay.user = user_;
  const termios relay = RelayMode(userMode_);
  if (tcsetattr(user_, TCSANOW, &relay) != 0) {
    ReportFailure("set the terminal to pass every key to the installer", errno, "keys are read as lines");
    return;
  }
  raw_ = true;
  g_relay.raw = 1;
}

void InstallerTerminal::GiveKeysBack() {
  if (!raw_) return;
  g_relay.raw = 0;
  raw_ = false;
  const SignalsHeld hold({SIGTTOU});
  if (tcsetattr(user_, TCSADRAIN, &userMode_) != 0) ReportFailure("put back the terminal's mode", errno);
}

// The size of the user's window, for the installer's terminal; the kernel tells the installer
// (SIGWINCH) when it changes. Where the size cannot be read, the terminal keeps the one it has.
void InstallerTerminal::CopyWindowSize() {
  winsize size;
  if (ioctl(user_, TIOCGWINSZ, &size) == 0) ioctl(master_, TIOCSWINSZ, &size);
}

// Ctrl-Z: the installer's foreground stops (SIGSTOP: the stop a key would send is dropped for a
// group whose parent is in another session), then the tool's whole job, with the user's mode
// back, so that the shell sees the job stopped. Once continued (fg or bg), the installer is too.
// A group that has just ended makes either kill fail (ESRCH): nothing of it is left to stop
// or continue, so nothing is said.
void InstallerTerminal::Suspend() {
  const pid_t group = tcgetpgrp(master_);
  if (group > 0 && kill(-group, SIGSTOP) != 0) {
  }
  WriteAll(output_, "^Z", 2);
  GiveKeysBack();
  if (kill(0, SIGTSTP) != 0) StopWithJob(SIGTSTP);
  TakeKeys();
  if (group > 0 && kill(-group, SIGCONT) != 0) {
  }
}

bool InstallerTerminal::RelayUntilEnded(pid_t installer, int* status) {
  int wake[2];
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  g_relay.wake = wake[1];
  std::optional<SignalHandled> handled[9];
  {
    const int woken[] = {SIGCHLD, SIGWINCH, SIGCONT};
    for (std::size_t i = 0; i < 3; ++i) handled[i].emplace(woken[i], Wake, true, SignalHandled::When::kAlways);
    const int ending[] = {SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
    for (std::size_t i = 0; i < 6; ++i) handled[3 + i].emplace(ending[i], PutBackAndEnd, false);
  }
  TakeKeys();
  bool ended = false, waitFailed = false, masterOpen = true, userOpen = true;
  int waitError = 0;
  char buffer[4096];
  while (!ended && !waitFailed) {
    // Children first: the installer's end, and orphans of earlier installers that ended.
    for (;;) {
      int child = 0;
      const pid_t done = waitpid(-1, &child, WNOHANG);
      if (done == installer) {
        *status = child;
        ended = true;
      } else if (done > 0 || (done < 0 && errno == EINTR)) {
        continue;
      } else if (done < 0 && errno != ECHILD) {
        waitFailed = true;
        waitError = errno;
      }
      break;
    }
    if (ended || waitFailed) break;
    pollfd ready[3] = {{wake[0], POLLIN, 0}, {masterOpen ? master_ : -1, POLLIN, 0}, {-1, POLLIN, 0}};
    // A background tool reads no keys: the kernel would stop it, and they are another job's.
    if (userOpen && raw_) ready[2].fd = user_;
    if (poll(ready, 3, -1) < 0) {
      if (errno == EINTR) continue;
      waitFailed = true;
      waitError = errno;
      break;
    }
    if ((ready[0].revents & POLLIN) != 0) {
      char signals[16];
      ssize_t n;
      bool winch = false, cont = false;
      while ((n = read(wake[0], signals, sizeof signals)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
          winch = winch || signals[i] == SIGWINCH;
          cont = cont || signals[i] == SIGCONT;
        }
      }
      if (winch) CopyWindowSize();
      if (cont) TakeKeys();  // fg after bg: the keys are the installer's again
    }
    if ((ready[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) {
        WriteAll(output_, buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        masterOpen = false;  // no process holds its side open: nothing more to show until the end
      }
    }
    if ((ready[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t n = read(user_, buffer, sizeof buffer);
      if (n > 0) {
        termios mode;
        const bool known = tcgetattr(master_, &mode) == 0;
        std::size_t from = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
          if (!known || ActOnKey(static_cast<unsigned char>(buffer[i]), mode) != KeyAction::kSuspend) continue;
          WriteAll(master_, buffer + from, i - from);
          Suspend();
          from = i + 1;
        }
        WriteAll(master_, buffer + from, static_cast<std::size_t>(n) - from);
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EIO)) {
        userOpen = false;  // the user's terminal hung up: the installer runs on without keys
      } else if (errno == EIO) {
        GiveKeysBack();  // the tool is in the background now
      }
    }
  }
  // What the installer wrote last is shown before the next question.
  if (masterOpen) {
    const int flags = fcntl(master_, F_GETFL);
    if (flags != -1 && fcntl(master_, F_SETFL, flags | O_NONBLOCK) == 0) {
      ssize_t n;
      while ((n = read(master_, buffer, sizeof buffer)) > 0) WriteAll(output_, buffer, static_cast<std::size_t>(n));
    }
  }
  GiveKeysBack();
  g_relay.wake = -1;
  close(wake[0]);
  close(wake[1]);
  if (waitFailed) errno = waitError;
  return !waitFailed;
}
