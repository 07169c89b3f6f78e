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
  // Started with child exits ignored, the kernel would reap each installer itself and the wait
  // for it fail; the installers get the default back with the tool.
  struct sigaction byDefault = {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(SIGCHLD, &byDefault, nullptr);
}

bool BrokenPipesIgnoredAtStart() { return g_pipe_ignored_at_start; }

// A terminal stays open after the tool: nothing is lost there.
void NoteOutcome(const char*, Outcome) {}
void FinishProcess() {}
