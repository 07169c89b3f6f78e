#include "platform/linux/run_plan.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/error_line.h"

namespace {

// As shells decide before they run a file as a script: text has no NUL byte before its
// first newline. A binary for another machine must not have its text lines run.
bool LooksLikeText(const std::string& head) { return head.substr(0, head.find('\n')).find('\0') == std::string::npos; }

// The "#!" line as the kernel reads it from the file's first 256 bytes: the interpreter, then
// at most one argument (the rest of the line, blanks around it dropped; a NUL ends either). A
// carriage return stays part of what it ends. A line without a newline in those bytes still
// names an interpreter when a blank or NUL follows its name there, and is cut at the 256th
// byte; one whose name runs past them names none.
bool ParseInterpreterLine(const std::string& head, std::string* program, std::string* argument) {
  char buffer[kFileHeadSize + 1] = {};  // as the kernel's, NUL after the file's end
  head.copy(buffer, kFileHeadSize);
  if (buffer[0] != '#' || buffer[1] != '!') return false;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  auto terminator = [&](char c) { return blank(c) || c == '\0'; };
  const std::size_t last = kFileHeadSize - 1;
  std::size_t end = 0;
  while (end < kFileHeadSize && buffer[end] != '\n') ++end;
  if (end == kFileHeadSize) {
    std::size_t name = 2;
    while (name <= last && blank(buffer[name])) ++name;
    if (name > last) return false;
    std::size_t after = name;
    while (after <= last && !terminator(buffer[after])) ++after;
    if (after > last) return false;  // the name itself is cut: no interpreter
    end = last;
  }
  while (blank(buffer[end - 1])) --end;
  std::size_t name = 2;
  while (name < end && blank(buffer[name])) ++name;
  if (name >= end) return false;
  std::size_t separator = name;
  while (separator < end && !terminator(buffer[separator])) ++separator;
  std::size_t arg = separator;
  const bool hasArgument = separator < end && buffer[separator] != '\0';
  if (hasArgument) {
    while (arg < end && blank(buffer[arg])) ++arg;
  }
  buffer[end] = '\0';
  *program = std::string(buffer + name, separator - name);
  *argument = hasArgument && arg < end ? std::string(buffer + arg) : std::string();
  return true;
}

// A name as the user must read it in an error line: quoted, and shown as every name is.
std::string QuoteVisibly(const std::string& text) {
  std::string quoted;
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return "\"" + ShownName(quoted) + "\"";
}

bool OnNoexecFileSystem(const std::string& path) {
  struct statvfs info;
  return statvfs(path.c_str(), &info) == 0 && (info.f_flag & ST_NOEXEC) != 0;
}

}  // namespace

// As many bytes as the kernel looks at to decide how to run it, and its execute and noexec facts.
FileFacts LearnFile(const std::string& path) {
  FileFacts file;
  file.executable = access(path.c_str(), X_OK) == 0;
  file.noexec = OnNoexecFileSystem(path);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    file.readError = errno;
    return file;
  }
  char head[kFileHeadSize];
  ssize_t n;
  do n = read(fd, head, sizeof head);
  while (n < 0 && errno == EINTR);
  if (n < 0) file.readError = errno;
  close(fd);
  if (n > 0) file.head.assign(head, static_cast<std::size_t>(n));
  return file;
}

// A script without execute permission runs as it would with it: by the interpreter its "#!"
// line names, else as a shell script. A binary the kernel refuses does not run.
RunPlan PlanRun(const std::string& path, const std::string& name, const FileFacts& file) {
  RunPlan plan;
  plan.path = path;
  // The kernel refuses to run a file from there, and so does the tool, by whatever route.
  if (file.noexec) {
    plan.refused = EACCES;
    plan.refusal = ShownName(path) + " is on a file system mounted noexec";
    return plan;
  }
  // A script that cannot be read cannot run: handed on, its interpreter would fail with a
  // message of its own and no line of the tool's.
  if (file.readError != 0) {
    plan.refused = file.readError;
    plan.refusal = ShownName(path) + " cannot be read";
    return plan;
  }
  const std::string& head = file.head;
  const bool executable = file.executable;
  std::string interpreter, argument;
  const bool shebang = ParseInterpreterLine(head, &interpreter, &argument);
  const bool text = LooksLikeText(head);
  plan.shellIfNotRunnable = text;
  plan.shellArgs = {"sh", path};
  plan.notRunnable = executable ? ENOEXEC : EACCES;
  if (executable) {
    plan.program = path;
    plan.args = {name};
  } else if (shebang) {
    plan.program = interpreter;
    plan.args = {interpreter};
    if (!argument.empty()) plan.args.push_back(argument);
    plan.args.push_back(path);
  } else if (text) {
    plan.program = "/bin/sh";
    plan.args = plan.shellArgs;
  } else {
    plan.refused = EACCES;
  }
  if (shebang) plan.interpreter = interpreter;
  return plan;
}

// The script is there: a bare "No such file" would send the user looking for it in vain.
std::string DescribeStartFailure(const RunPlan& plan, int error) {
  if (!plan.interpreter.empty() && (error == ENOENT || error == EACCES)) {
    return "interpreter " + QuoteVisibly(plan.interpreter) + " named on the first line of " + ShownName(plan.path);
  }
  if (error == ENOENT) return ShownName(plan.path) + " is there; what it needs to run is not";
  return std::string();
}
