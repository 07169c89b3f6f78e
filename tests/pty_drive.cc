// Runs a command on a pseudo-terminal of its own and plays a user at the keyboard, for the
// shell suites. Usage:
//   pty_drive [expect TEXT | type KEYS | pause MS]... -- COMMAND [ARGS...]
// Steps run in order: `expect` waits (a minute at most, times USBOFFER_TIME_SCALE) for TEXT to appear after what the
// previous expect matched, `type` sends KEYS as typed, `pause` waits MS milliseconds (as a
// person reads before typing). At the end it waits for the command,
// prints the whole transcript and exits with the command's exit code; 125 when an expect
// failed or the command was ended by a signal, 124 when it did not end within 10 minutes
// (callers that need less wrap it in `timeout`).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pty_session.h"

int main(int argc, char** argv) {
  int command = 1;
  while (command < argc && std::strcmp(argv[command], "--") != 0) ++command;
  if (command + 1 >= argc) {
    std::fprintf(stderr, "usage: pty_drive [expect TEXT | type KEYS | pause MS]... -- COMMAND [ARGS...]\n");
    return 2;
  }
  char** args = argv + command + 1;
  PtySession session([args] {
    execvp(args[0], args);
    return 127;
  });
  int failed = 0;
  for (int i = 1; i + 1 < command && !failed; i += 2) {
    if (std::strcmp(argv[i], "expect") == 0) {
      if (!session.WaitFor(argv[i + 1])) {
        std::fprintf(stderr, "pty_drive: did not see \"%s\"\n", argv[i + 1]);
        failed = 125;
      }
    } else if (std::strcmp(argv[i], "pause") == 0) {
      usleep(static_cast<useconds_t>(std::atoi(argv[i + 1])) * 1000);
    } else {
      session.Type(argv[i + 1]);
    }
  }
  const int status = session.Wait(failed ? 0 : 600000);
  std::fwrite(session.transcript().data(), 1, session.transcript().size(), stdout);
  if (failed) return failed;
  if (status == -1) return 124;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
