#include <signal.h>
#include <spawn.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/process.h"

extern char** environ;

struct Process {
  pid_t pid;
  struct sigaction interrupt, quit;  // the tool's own, back once the installer has ended
  bool has_terminal;
  termios terminal;
};

namespace {

// Whether the tool was started with broken pipes ignored: its installers then are too.
bool g_pipe_ignored_at_start = false;

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string ReadLink(const char* path) {
  for (std::size_t size = 256;; size *= 2) {
    std::string target(size, '\0');
    const ssize_t n = readlink(path, &target[0], size);
    if (n < 0) return std::string();
    if (static_cast<std::size_t>(n) < size) return target.substr(0, static_cast<std::size_t>(n));
  }
}

std::string WorkingFolder() {
  for (std::size_t size = 256;; size *= 2) {
    std::string path(size, '\0');
    if (getcwd(&path[0], size) != nullptr) return path.c_str();
    if (errno != ERANGE) return std::string();
  }
}

// The folder of this executable, "/" included. /proc may be missing (a chroot, a
// container), so the path the kernel was asked to run is the fallback.
std::string OwnFolder() {
  std::string exe = ReadLink("/proc/self/exe");
  if (exe.empty() || exe[0] != '/') {
    const char* run = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (run == nullptr || *run == '\0') return std::string();
    // Relative to the working folder the tool started in, which it has not left.
    exe = run[0] == '/' ? std::string(run) : Join(WorkingFolder(), run);
    if (exe[0] != '/') return std::string();
  }
  const std::size_t slash = exe.rfind('/');
  return slash == 0 ? "/" : exe.substr(0, slash);
}

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The tool's own folder, then the absolute folders of PATH. Never the working
// folder: as root, a script planted there must not run in an installer's place.
std::string FindCommand(const std::string& name) {
  const std::string own = OwnFolder();
  if (!own.empty() && IsRegularFile(Join(own, name))) return Join(own, name);
  const char* path = std::getenv("PATH");
  for (const char* p = path ? path : ""; *p != '\0';) {
    const char* end = p;
    while (*end != '\0' && *end != ':') ++end;
    const std::string folder(p, end);
    if (!folder.empty() && folder[0] == '/' && IsRegularFile(Join(folder, name))) return Join(folder, name);
    p = *end == ':' ? end + 1 : end;
  }
  return std::string();
}

bool WasIgnored(const struct sigaction& action) { return action.sa_handler == SIG_IGN; }

// The child gets default signal handling and the tool's signal mask, except for signals
// the tool itself was started with ignored (nohup, a background job), as the shell would.
int Spawn(pid_t* pid, const char* program, const char* argv0, const char* argv1, const Process& parent) {
  sigset_t defaults, mask;
  sigemptyset(&defaults);
  if (!g_pipe_ignored_at_start) sigaddset(&defaults, SIGPIPE);
  if (!WasIgnored(parent.interrupt)) sigaddset(&defaults, SIGINT);
  if (!WasIgnored(parent.quit)) sigaddset(&defaults, SIGQUIT);
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &mask);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  char* argv[] = {const_cast<char*>(argv0), const_cast<char*>(argv1), nullptr};
  const int result = posix_spawn(pid, program, nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  return result;
}

void RestoreSignals(const Process& process) {
  sigaction(SIGINT, &process.interrupt, nullptr);
  sigaction(SIGQUIT, &process.quit, nullptr);
}

}  // namespace

void IgnoreBrokenPipes() {
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &old);
  g_pipe_ignored_at_start = WasIgnored(old);
}

Process* StartProcess(const char* commandLine, int* error) {
  const std::string path = FindCommand(commandLine);
  if (path.empty()) {
    *error = ENOENT;
    return nullptr;
  }
  // The child shares our stdout; what we wrote must come out before its output.
  std::fflush(nullptr);
  Process* process = new Process{};
  // An installer may leave the terminal raw or without echo; the next question needs it back.
  process->has_terminal = tcgetattr(STDIN_FILENO, &process->terminal) == 0;
  // As system(3) does: Ctrl-C and Ctrl-\ while the installer runs are for the installer.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &process->interrupt);
  sigaction(SIGQUIT, &ignore, &process->quit);

  int result = ENOEXEC;
  if (access(path.c_str(), X_OK) == 0) result = Spawn(&process->pid, path.c_str(), commandLine, nullptr, *process);
  // Scripts without execute permission or without a #! line run as shell scripts.
  if (result == ENOEXEC) result = Spawn(&process->pid, "/bin/sh", "sh", path.c_str(), *process);
  if (result != 0) {
    RestoreSignals(*process);
    delete process;
    *error = result;
    return nullptr;
  }
  return process;
}

void WaitForProcess(Process* process) {
  int status = 0;
  while (waitpid(process->pid, &status, 0) < 0 && errno == EINTR) {
  }
  termios now;
  if (process->has_terminal && tcgetattr(STDIN_FILENO, &now) == 0 &&
      std::memcmp(&now, &process->terminal, sizeof now) != 0) {
    tcsetattr(STDIN_FILENO, TCSADRAIN, &process->terminal);
  }
  RestoreSignals(*process);
}

void CloseProcess(Process* process) { delete process; }
