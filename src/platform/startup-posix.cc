#include <signal.h>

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
}

bool BrokenPipesIgnoredAtStart() { return g_pipe_ignored_at_start; }
