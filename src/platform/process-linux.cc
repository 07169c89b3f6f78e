#include <fcntl.h>
#include <limits.h>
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
#include <vector>

#include "platform/process.h"

extern char** environ;

// What an installer may change in the tool's terminal and input, saved before it starts and
// put back once it has ended.
struct Process {
  pid_t pid;
  struct sigaction interrupt, quit;  // the tool's own handling
  bool has_terminal;                 // standard input is a terminal
  termios terminal;                  // its mode
  bool foreground;                   // the tool's group was the terminal's foreground
  int input_flags;                   // standard input's file status flags, -1 if unknown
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

// Follows the symbolic links from `path` as exec did, each relative target taken from its
// link's folder. A relative path stays relative: the tool never leaves its working folder,
// whose absolute path may be too long to use.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    const std::string target = ReadLink(path.c_str());
    if (target.empty()) break;  // not a link: the file itself
    const std::size_t slash = path.rfind('/');
    path = target[0] == '/' || slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
  }
  return path;
}

// The folder of this executable's file (links followed), "/" included. /proc may be missing
// (a chroot, a container) or give a path too long to use; then the path the kernel was asked
// to run is followed instead, which names the same file.
std::string OwnFolder(const std::string& name) {
  std::string exe = ReadLink("/proc/self/exe");
  if (exe.empty() || exe[0] != '/' || exe.size() + 1 + name.size() >= PATH_MAX) {
    const char* run = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (run == nullptr || *run == '\0') return std::string();
    exe = FollowLinks(run);
  }
  const std::size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : exe.substr(0, slash);
}

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The tool's own folder, then the absolute folders of PATH. Never the working
// folder: as root, a script planted there must not run in an installer's place.
std::string FindCommand(const std::string& name) {
  const std::string own = OwnFolder(name);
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
int Spawn(pid_t* pid, const char* program, std::vector<const char*> args, const Process& parent) {
  sigset_t defaults, mask;
  sigemptyset(&defaults);
  if (!g_pipe_ignored_at_start) sigaddset(&defaults, SIGPIPE);
  if (!WasIgnored(parent.interrupt)) sigaddset(&defaults, SIGINT);
  if (!WasIgnored(parent.quit)) sigaddset(&defaults, SIGQUIT);
  if (sigprocmask(SIG_SETMASK, nullptr, &mask) != 0) return errno;
  posix_spawnattr_t attributes;
  int result = posix_spawnattr_init(&attributes);
  if (result != 0) return result;
  result = posix_spawnattr_setsigdefault(&attributes, &defaults);
  if (result == 0) result = posix_spawnattr_setsigmask(&attributes, &mask);
  if (result == 0) result = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  args.push_back(nullptr);
  if (result == 0) result = posix_spawn(pid, program, nullptr, &attributes, const_cast<char**>(args.data()), environ);
  posix_spawnattr_destroy(&attributes);
  return result;
}

// The first bytes of a file, as many as the kernel looks at to decide how to run it.
std::string ReadHead(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::string();
  char head[256];
  ssize_t n;
  do n = read(fd, head, sizeof head);
  while (n < 0 && errno == EINTR);
  close(fd);
  return n > 0 ? std::string(head, static_cast<std::size_t>(n)) : std::string();
}

// As shells decide before they run a file as a script: text has no NUL byte before its
// first newline. A binary for another machine must not have its text lines run.
bool LooksLikeText(const std::string& head) { return head.substr(0, head.find('\n')).find('\0') == std::string::npos; }

// The "#!" line as the kernel reads it: the interpreter, then at most one argument (the rest
// of the line, blanks around it dropped). A carriage return stays part of what it ends, as
// there. False without such a line within the first 256 bytes.
bool ReadInterpreter(const std::string& head, std::string* program, std::string* argument) {
  const std::size_t newline = head.find('\n');
  if (head.compare(0, 2, "#!") != 0 || newline == std::string::npos) return false;
  std::string line = head.substr(2, newline - 2);
  line = line.substr(0, line.find('\0'));
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t i = 0;
  while (i < line.size() && blank(line[i])) ++i;
  std::size_t end = i;
  while (end < line.size() && !blank(line[end])) ++end;
  *program = line.substr(i, end - i);
  while (end < line.size() && blank(line[end])) ++end;
  std::size_t last = line.size();
  while (last > end && blank(line[last - 1])) --last;
  *argument = line.substr(end, last - end);
  return !program->empty();
}

// A name as the user must read it in an error line: quoted, a carriage return as \r.
std::string Visible(const std::string& text) {
  std::string shown = "\"";
  for (const unsigned char c : text) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '"' || c == '\\') {
      shown += '\\';
      shown += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      shown += hex;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown + "\"";
}

bool SameMode(const termios& a, const termios& b) {
  // Field by field: the structure's padding is never written and may differ.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

// Puts back what the installer may have changed on the terminal, as a shell does after a job,
// but only on a terminal the tool holds. SIGTTOU is held meanwhile, so that taking the
// foreground back from the installer's group does not stop the tool.
void RestoreTerminal(const Process& process) {
  sigset_t hold, old;
  sigemptyset(&hold);
  sigaddset(&hold, SIGTTOU);
  sigprocmask(SIG_BLOCK, &hold, &old);
  const pid_t own = getpgrp();
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  bool holds = foreground == own;
  // Taken back only from a group the installer made. When the shell (the session leader)
  // holds the terminal, the user sent the tool to the background (Ctrl-Z, bg): a background
  // job leaves the terminal alone, and its next question waits for fg.
  if (!holds && process.foreground && foreground > 0 && foreground != tcgetsid(STDIN_FILENO)) {
    holds = tcsetpgrp(STDIN_FILENO, own) == 0;
  }
  if (holds) {
    termios now;
    if (tcgetattr(STDIN_FILENO, &now) == 0 && !SameMode(now, process.terminal)) {
      tcsetattr(STDIN_FILENO, TCSADRAIN, &process.terminal);
    }
    // Keys typed while the installer ran were meant for it: none answers the next question.
    tcflush(STDIN_FILENO, TCIFLUSH);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void RestoreSignals(const Process& process) {
  sigaction(SIGINT, &process.interrupt, nullptr);
  sigaction(SIGQUIT, &process.quit, nullptr);
}

}  // namespace

void PrepareProcess() {
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &old);
  g_pipe_ignored_at_start = WasIgnored(old);
}

Process* StartProcess(const char* commandLine, int* error, std::string* detail) {
  detail->clear();
  const std::string path = FindCommand(commandLine);
  if (path.empty()) {
    *error = ENOENT;
    return nullptr;
  }
  // The child shares our stdout; what we wrote must come out before its output.
  std::fflush(nullptr);
  Process* process = new Process{};
  // An installer may leave the terminal raw, in the background, or the input non-blocking;
  // the next question and whoever reads the input after the tool need them back.
  process->has_terminal = tcgetattr(STDIN_FILENO, &process->terminal) == 0;
  process->foreground = process->has_terminal && tcgetpgrp(STDIN_FILENO) == getpgrp();
  process->input_flags = fcntl(STDIN_FILENO, F_GETFL);
  // As system(3) does: Ctrl-C and Ctrl-\ while the installer runs are for the installer.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  int result = 0;
  if (sigaction(SIGINT, &ignore, &process->interrupt) != 0 || sigaction(SIGQUIT, &ignore, &process->quit) != 0) {
    result = errno;
  }
  // A script without execute permission runs as it would with it: by the interpreter its
  // "#!" line names, else as a shell script. A binary the kernel refuses does not run.
  const bool executable = access(path.c_str(), X_OK) == 0;
  const std::string head = ReadHead(path);
  std::string interpreter, argument;
  const bool shebang = ReadInterpreter(head, &interpreter, &argument);
  if (result == 0) {
    if (executable) {
      result = Spawn(&process->pid, path.c_str(), {commandLine}, *process);
    } else if (shebang) {
      std::vector<const char*> args = {interpreter.c_str()};
      if (!argument.empty()) args.push_back(argument.c_str());
      args.push_back(path.c_str());
      result = Spawn(&process->pid, interpreter.c_str(), args, *process);
    } else {
      result = ENOEXEC;
    }
  }
  if (result == ENOEXEC) {
    if (LooksLikeText(head)) {
      result = Spawn(&process->pid, "/bin/sh", {"sh", path.c_str()}, *process);
    } else if (!executable) {
      result = EACCES;
    }
  }
  // The script is there: a bare "No such file" would send the user looking for it in vain.
  if (shebang && (result == ENOENT || result == EACCES)) {
    *detail = "interpreter " + Visible(interpreter) + " named on the first line of " + path;
  } else if (result == ENOENT && IsRegularFile(path)) {
    *detail = path + " is there; what it needs to run is not";
  }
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
  if (process->has_terminal) RestoreTerminal(*process);
  // Whoever reads the input after the tool must find it as the tool found it.
  const int flags = fcntl(STDIN_FILENO, F_GETFL);
  if (process->input_flags != -1 && flags != -1 && flags != process->input_flags) {
    fcntl(STDIN_FILENO, F_SETFL, process->input_flags);
  }
  RestoreSignals(*process);
}

void CloseProcess(Process* process) { delete process; }
