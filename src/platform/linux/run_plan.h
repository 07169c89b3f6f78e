#pragma once

// How an installer file is started on Linux, decided from what the kernel and a shell look at:
// the file's first bytes and whether it may be executed. The facts are learned first
// (LearnFile); the decision is pure, so that every rule is tested from a table without starting
// anything.

#include <string>
#include <vector>

// As many bytes of the file's head as the kernel reads to decide how to run it.
constexpr std::size_t kFileHeadSize = 256;

struct RunPlan {
  int refused = 0;                // an errno: nothing is started
  std::string refusal;            // what the line adds about it; empty where the system's text says it all
  std::string program;            // the file to execute
  std::vector<std::string> args;  // its argument vector
  // When the kernel refuses the file's format (ENOEXEC): run it as a shell script, or report
  // `notRunnable`.
  bool shellIfNotRunnable = false;
  std::vector<std::string> shellArgs;
  int notRunnable = 0;
  // The "#!" line's interpreter, when it names one: a start that fails with ENOENT or EACCES
  // failed for want of it.
  std::string interpreter;
  std::string path;
};

// What the tool learns of the file before it decides.
struct FileFacts {
  std::string head;         // its first bytes, at most kFileHeadSize
  int readError = 0;        // why they could not be read, an errno; 0 when they were
  bool executable = false;  // the caller may execute it
  bool noexec = false;      // it lies on a file system mounted noexec
};

// What the tool learns of the file at `path` before it decides (the same step as Windows'
// LearnScript).
FileFacts LearnFile(const std::string& path);

// `path` is where the script was found, `name` the bare name it was asked for by.
RunPlan PlanRun(const std::string& path, const std::string& name, const FileFacts& file);

// The detail for the error line when a start by `plan` failed with `error`; empty when the
// system's own text says it all.
std::string DescribeStartFailure(const RunPlan& plan, int error);
