#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error_line.h"
#include "platform/linux/find_command.h"
#include "platform/linux/installer_environment.h"
#include "platform/linux/installer_terminal.h"
#include "platform/linux/run_plan.h"
#include "platform/linux/signals.h"
#include "platform/linux/terminal_state.h"
#include "platform/linux/trusted_path.h"
#include "platform/process.h"
#include "platform/startup.h"

extern char** environ;

struct Process {
  std::string name;
  pid_t pid;
  // Ctrl-C and Ctrl-\ ignored by the tool while the installer runs, as system(3) does.
  std::optional<SignalHandled> interrupt, quit;
  TerminalState terminal;
  // The installer's own terminal, where the tool's input is one (installer_terminal.h).
  std::unique_ptr<InstallerTerminal> own;
};

namespace {

bool WasIgnored(const std::optional<SignalHandled>& signal) { return signal->before().sa_handler == SIG_IGN; }

// The child gets default signal handling and the tool's signal mask, except for signals
// the tool itself was started with ignored (nohup, a background job), as the shell would.
// On a terminal of its own, it leads a session whose controlling terminal that is, as its input
// and as whichever of its output and error the tool's own terminal is.
int Spawn(pid_t* pid, const std::string& program, const std::vector<std::string>& args,
          const std::vector<std::string>& environment, const Process& parent) {
  sigset_t defaults, mask;
  sigemptyset(&defaults);
  if (!BrokenPipesIgnoredAtStart()) sigaddset(&defaults, SIGPIPE);
  if (!WasIgnored(parent.interrupt)) sigaddset(&defaults, SIGINT);
  if (!WasIgnored(parent.quit)) sigaddset(&defaults, SIGQUIT);
  if (sigprocmask(SIG_SETMASK, nullptr, &mask) != 0) return errno;
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  int result = posix_spawnattr_init(&attributes);
  if (result != 0) return result;
  result = posix_spawn_file_actions_init(&actions);
  if (result != 0) {
    posix_spawnattr_destroy(&attributes);
    return result;
  }
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (parent.own) {
    // The session comes first, so that opening the terminal makes it the controlling one.
    flags |= POSIX_SPAWN_SETSID;
    result = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, parent.own->path().c_str(), O_RDWR, 0);
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
      if (result == 0 && parent.terminal.sameAsInput[fd - 1]) {
        result = posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, fd);
      }
    }
  }
  if (result == 0) result = posix_spawnattr_setsigdefault(&attributes, &defaults);
  if (result == 0) result = posix_spawnattr_setsigmask(&attributes, &mask);
  if (result == 0) result = posix_spawnattr_setflags(&attributes, flags);
  if (result == 0) result = posix_spawn(pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return result;
}

// How many names the trust walks of one start may look at: about a tenth of a second, so that
// a PATH made to be slow to judge costs the eight kinds about a second in all.
constexpr std::size_t kWalkBudget = 10000;

// The system's default search path, where the C library tells it.
std::string DefaultSearchPath() {
  char buffer[256];
  const std::size_t size = confstr(_CS_PATH, buffer, sizeof buffer);
  return size > 0 && size <= sizeof buffer ? std::string(buffer) : std::string("/bin:/usr/bin");
}

// installer_environment.h: what the installer gets, from the tool's own environment.
std::vector<std::string> EnvironmentForInstaller(std::size_t* budget) {
  std::vector<std::string> own;
  for (char** entry = environ; *entry != nullptr; ++entry) own.emplace_back(*entry);
  const char* path = std::getenv("PATH");
  // One budget for the search and this: the folders judged here take what the search left.
  const std::string searchPath = InstallerSearchPath(
      path ? path : "", [budget](const std::string& folder) { return WhyUntrusted(folder, geteuid(), budget).empty(); },
      DefaultSearchPath());
  return InstallerEnvironment(own, searchPath);
}

// Both are put back even where the first fails.
bool RestoreSignals(Process& process) {
  const bool interrupt = process.interrupt->PutBack();
  const int error = errno;
  const bool quit = process.quit->PutBack();
  if (!interrupt) errno = error;
  return interrupt && quit;
}

}  // namespace

ProcessHandle StartProcess(const char* commandLine, int* error, std::string* detail) {
  detail->clear();
  std::size_t budget = kWalkBudget;
  const FoundCommand found = FindCommand(commandLine, &budget);
  if (found.error != 0) {
    *error = found.error;
    *detail = found.notFound;
    return nullptr;
  }
  const std::string& path = found.path;
  const RunPlan plan = PlanRun(path, commandLine, LearnFile(path));
  // Refused before anything changes: no terminal saved or made, no signal ignored.
  if (plan.refused != 0) {
    *error = plan.refused;
    *detail = plan.refusal;
    return nullptr;
  }
  const std::vector<std::string> environment = EnvironmentForInstaller(&budget);
  // The child shares our stdout; what we wrote must come out before its output.
  std::fflush(nullptr);
  ProcessHandle process(new Process{});
  process->name = commandLine;
  SaveTerminal(&process->terminal);
  int result = 0;
  if (process->terminal.hasTerminal) {
    int error = 0;
    process->own = InstallerTerminal::Open(STDIN_FILENO, process->terminal, &error);
    // Without one (no /dev/pts in a container), the installer shares the user's terminal.
    if (!process->own) ReportFailure("make a terminal for " + process->name, error, "it shares this one");
  }
  process->interrupt.emplace(SIGINT, SIG_IGN, false, SignalHandled::When::kAlways);
  process->quit.emplace(SIGQUIT, SIG_IGN, false, SignalHandled::When::kAlways);
  if (result == 0 && !process->interrupt->active()) result = process->interrupt->error();
  if (result == 0 && !process->quit->active()) result = process->quit->error();
  if (result == 0) result = Spawn(&process->pid, plan.program, plan.args, environment, *process);
  if (result == ENOEXEC) {
    result = plan.shellIfNotRunnable ? Spawn(&process->pid, "/bin/sh", plan.shellArgs, environment, *process) : plan.notRunnable;
  }
  if (result != 0) {
    *detail = DescribeStartFailure(plan, result);
    if (!RestoreSignals(*process)) ReportFailure("put back Ctrl-C's handling after " + process->name, errno);
    *error = result;
    return nullptr;
  }
  return process;
}

bool WaitForProcess(Process* process) {
  int status = 0;
  pid_t waited;
  if (process->own) {
    waited = process->own->RelayUntilEnded(process->pid, &status) ? process->pid : -1;
    const int error = errno;
    process->own.reset();  // what the installer left reads the end of its terminal now
    errno = error;
  } else {
    // Any child is waited for: the orphans an earlier installer left come to the tool (start-up),
    // and one that ends while this installer runs is reaped then, not left a zombie until its end.
    while ((waited = waitpid(-1, &status, 0)) > 0 ? waited != process->pid : errno == EINTR) {
    }
  }
  if (waited < 0) {
    // Whether the installer still runs cannot be told: asking on would break the promise that
    // each question comes after the installer before it has ended.
    ReportFailure("wait for " + process->name, errno, "no further question is asked");
  } else {
    // Ended by Ctrl-C or Ctrl-\, whose echo ("^C") leaves the line open: the next question
    // starts on a fresh one, as a shell's prompt does after such a job.
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGQUIT) &&
        isatty(STDERR_FILENO) && write(STDERR_FILENO, "\n", 1) < 0) {
      // Nothing to do: the question only starts on the line the echo left.
    }
    RestoreTerminal(process->terminal, process->name.c_str());
    // Children the installer left behind come to the tool (start-up); those that have ended go.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }
  if (!RestoreSignals(*process)) ReportFailure("put back Ctrl-C's handling after " + process->name, errno);
  return waited >= 0;
}

void CloseProcess(Process* process) { delete process; }
