// Preloaded into the shipped binary by the shell suites: FAIL_CALL=NAME[:N] makes the Nth call
// (the first by default) of the one libc function NAME fail (a waitpid that blocks: ECHILD;
// tcsetattr: EIO; fcntl's F_SETFL: EBADF), so that what the tool does when a call it relies on
// fails is seen.
// FAIL_CALL=sigaction:SIGNAL makes the first call that sets SIGNAL's handling fail (EINVAL):
// by signal, since a sanitizer's runtime makes calls of its own.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

bool FailsNow(const char* name) {
  static int calls = 0;
  const char* chosen = std::getenv("FAIL_CALL");
  const std::size_t length = std::strlen(name);
  if (chosen == nullptr || std::strncmp(chosen, name, length) != 0) return false;
  if (chosen[length] != '\0' && chosen[length] != ':') return false;
  const int nth = chosen[length] == ':' ? std::atoi(chosen + length + 1) : 1;
  return ++calls == nth;
}

template <typename Call>
Call Next(const char* name) {
  return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

// The tool's installers are not the subject: they start without the preload.
__attribute__((constructor)) void ForgetPreload() { unsetenv("LD_PRELOAD"); }

}  // namespace

extern "C" {

pid_t waitpid(pid_t pid, int* status, int options) {
  // Only a wait for one given child counts: reaping whatever orphans have ended is no wait for
  // an installer.
  if ((options & WNOHANG) == 0 && FailsNow("waitpid")) {
    errno = ECHILD;
    return -1;
  }
  return Next<pid_t (*)(pid_t, int*, int)>("waitpid")(pid, status, options);
}

int tcsetattr(int fd, int when, const struct termios* mode) {
  if (FailsNow("tcsetattr")) {
    errno = EIO;
    return -1;
  }
  return Next<int (*)(int, int, const struct termios*)>("tcsetattr")(fd, when, mode);
}

int sigaction(int signal, const struct sigaction* action, struct sigaction* old) {
  static bool failed = false;
  const char* chosen = std::getenv("FAIL_CALL");
  if (action != nullptr && !failed && chosen != nullptr && std::strncmp(chosen, "sigaction:", 10) == 0 &&
      std::atoi(chosen + 10) == signal) {
    failed = true;
    errno = EINVAL;
    return -1;
  }
  return Next<int (*)(int, const struct sigaction*, struct sigaction*)>("sigaction")(signal, action, old);
}

int fcntl(int fd, int command, ...) {
  va_list list;
  va_start(list, command);
  void* argument = va_arg(list, void*);
  va_end(list);
  if (command == F_SETFL && FailsNow("fcntl")) {
    errno = EBADF;
    return -1;
  }
  return Next<int (*)(int, int, ...)>("fcntl")(fd, command, argument);
}
}
