#include <signal.h>
#include <sys/prctl.h>

#include <cerrno>

#include "platform/error_line.h"
#include "platform/startup.h"

namespace {
bool g_pipe_ignored_at_start = false;
}  // namespace

void PrepareProcess() {
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &old);
  g_pipe_ignored_at_start = old.sa_handler == SIG_IGN;
  // Started with child exits ignored, the kernel would reap each installer itself and the wait
  // for it fail; the installers get the default back with the tool.
  struct sigaction byDefault = {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  if (sigaction(SIGCHLD, &byDefault, nullptr) != 0) {
    ReportFailure("give child exits their default handling", errno, "a wait for an installer may fail");
  }
  // An installer's child that outlives it stays the tool's descendant, so that a terminal it
  // took is known as the installer's (the take-back rule). Where this is refused, such a child
  // is the init's, and the tool leaves the terminal to it as to anyone else's.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
}

bool BrokenPipesIgnoredAtStart() { return g_pipe_ignored_at_start; }
