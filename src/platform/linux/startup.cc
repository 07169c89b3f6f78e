#include <signal.h>
#include <sys/prctl.h>

#include <cerrno>

#include "platform/error_line.h"
#include "platform/linux/signals.h"
#include "platform/startup.h"

namespace {
bool g_pipe_ignored_at_start = false;
}  // namespace

void PrepareProcess() {
  SignalHandled pipe(SIGPIPE, SIG_IGN, false, SignalHandled::When::kAlways);
  g_pipe_ignored_at_start = pipe.before().sa_handler == SIG_IGN;
  pipe.Keep();
  // Started with child exits ignored, the kernel would reap each installer itself and the wait
  // for it fail; the installers get the default back with the tool.
  SignalHandled childExits(SIGCHLD, SIG_DFL, false, SignalHandled::When::kAlways);
  if (!childExits.active()) {
    ReportFailure("give child exits their default handling", childExits.error(), "a wait for an installer may fail");
  }
  childExits.Keep();
  // An installer's child that outlives it stays under the tool while the tool runs (a process
  // list shows whose it is), and is reaped as it ends. Where this is refused, such a child is
  // init's, which reaps it as well: nothing is lost, so nothing is said.
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
  }
}

bool BrokenPipesIgnoredAtStart() { return g_pipe_ignored_at_start; }
