#include "platform/run_plan-linux.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// As shells decide before they run a file as a script: text has no NUL byte before its
// first newline. A binary for another machine must not have its text lines run.
bool LooksLikeText(const std::string& head) { return head.substr(0, head.find('\n')).find('\0') == std::string::npos; }

// The "#!" line as the kernel reads it: the interpreter, then at most one argument (the rest
// of the line, blanks around it dropped). A carriage return stays part of what it ends, as
// there. False without such a line within the first 256 bytes.
bool ParseInterpreterLine(const std::string& head, std::string* program, std::string* argument) {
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
std::string QuoteVisibly(const std::string& text) {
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

}  // namespace

// A script without execute permission runs as it would with it: by the interpreter its "#!"
// line names, else as a shell script. A binary the kernel refuses does not run.
RunPlan PlanRun(const std::string& path, const std::string& name, const std::string& head, bool executable) {
  RunPlan plan;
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
  plan.path = path;
  if (shebang) plan.interpreter = interpreter;
  return plan;
}

// The script is there: a bare "No such file" would send the user looking for it in vain.
std::string DescribeStartFailure(const RunPlan& plan, int error) {
  if (!plan.interpreter.empty() && (error == ENOENT || error == EACCES)) {
    return "interpreter " + QuoteVisibly(plan.interpreter) + " named on the first line of " + plan.path;
  }
  if (error == ENOENT) return plan.path + " is there; what it needs to run is not";
  return std::string();
}
