// An installer that leaves the terminal or its input changed, as careless ones do, for the
// tests of what the tool puts back. Usage: tty_tamper WHAT [ARGS]
//   foreground  makes its own process group the terminal's foreground
//   hold        the same, then creates MARK and lives on until another group holds the
//               terminal (10 s at most): a child still alive when its installer ends
//   later WAIT MARK stay|leave  waits until WAIT exists (a question is on screen), then makes its
//               own group the foreground, creates MARK, and stays as `hold` does or ends at once
//   nonblock    sets O_NONBLOCK on standard input
//   raw         puts the terminal into raw mode
// SIGTTOU is blocked so that it is not stopped for changing a terminal it does not own.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  sigset_t hold;
  sigemptyset(&hold);
  sigaddset(&hold, SIGTTOU);
  sigprocmask(SIG_BLOCK, &hold, nullptr);
  const char* what = argc > 1 ? argv[1] : "";
  if (std::strcmp(what, "later") == 0 && argc == 5) {
    for (int tries = 0; tries < 1000 && access(argv[2], F_OK) != 0; ++tries) usleep(10000);
    if (setpgid(0, 0) != 0 || tcsetpgrp(STDIN_FILENO, getpgrp()) != 0) return 1;
    if (close(open(argv[3], O_WRONLY | O_CREAT, 0644)) != 0) return 1;
    if (std::strcmp(argv[4], "stay") == 0) {
      for (int tries = 0; tries < 1000 && tcgetpgrp(STDIN_FILENO) == getpgrp(); ++tries) usleep(10000);
    }
    return 0;
  }
  if (std::strcmp(what, "foreground") == 0 || std::strcmp(what, "hold") == 0) {
    if (setpgid(0, 0) != 0 || tcsetpgrp(STDIN_FILENO, getpgrp()) != 0) return 1;
    if (std::strcmp(what, "hold") == 0) {
      if (argc < 3 || close(open(argv[2], O_WRONLY | O_CREAT, 0644)) != 0) return 1;
      for (int tries = 0; tries < 1000 && tcgetpgrp(STDIN_FILENO) == getpgrp(); ++tries) usleep(10000);
      return 0;
    }
  } else if (std::strcmp(what, "nonblock") == 0) {
    const int flags = fcntl(STDIN_FILENO, F_GETFL);
    if (flags < 0 || fcntl(STDIN_FILENO, F_SETFL, flags | O_NONBLOCK) != 0) return 1;
  } else if (std::strcmp(what, "raw") == 0) {
    termios mode;
    if (tcgetattr(STDIN_FILENO, &mode) != 0) return 1;
    cfmakeraw(&mode);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0) return 1;
  } else {
    std::fprintf(stderr, "usage: tty_tamper foreground|nonblock|raw|hold MARK|later WAIT MARK stay|leave\n");
    return 2;
  }
  std::printf("tampered: %s\n", what);
  return 0;
}
