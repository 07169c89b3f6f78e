/*
 * Checks how a file is to be started without starting anything: PlanRun gets the file's head, read
 * error, execute bit and noexec flag as plain values, and its plan is compared with a table row.
 * Show flattens a plan into one line, so a mismatch prints the whole plan at once. The last test
 * makes plans the same way and asks DescribeStartFailure which missing piece an errno value points
 * to.
 */
#include "platform/linux/run_plan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

const std::string kPath = "/opt/usb/installGantryScanner.bat";

// What a plan starts, in one line: "refused N", or the argument vector after the program,
// then what happens when the kernel refuses the format.
std::string Show(const RunPlan& plan) {
  // A refused plan is shown by its number alone, so the refusal text needs a check of its own.
  if (plan.refused != 0) return "refused " + std::to_string(plan.refused);
  std::string shown = plan.program + ":";
  for (const std::string& arg : plan.args) shown += " [" + arg + "]";
  // notRunnable shows only where the shell is not to step in.
  shown += plan.shellIfNotRunnable ? "; else sh" : "; else error " + std::to_string(plan.notRunnable);
  return shown;
}

TEST(PlanRun, HowAFileRunsFollowsItsHeadAndItsExecuteBit) {
  const std::string path = kPath;
  const struct {
    const char* name;
    // Heads with a NUL inside are built with an explicit length, since construction from a plain
    // literal would stop at the NUL: "\177ELF\2\1\1\0\n" counts nine bytes. In these rows such a
    // head never gets the shell fallback.
    std::string head;
    bool executable;
    // In the overlong row with an argument, "#!/bin/echo " takes 12 bytes and 243 of the x's bring
    // it to 255, so the 256th byte is the first one lost.
    std::string expected;
  } cases[] = {
      {"executable script: the kernel decides", "#!/bin/bash\necho\n", true,
       path + ": [installGantryScanner.bat]; else sh"},
      {"executable text without #!: sh after the kernel refuses it", "echo hi\n", true,
       path + ": [installGantryScanner.bat]; else sh"},
      {"executable binary for another machine: its text never runs", std::string("\177ELF\2\1\1\0\n", 9), true,
       path + ": [installGantryScanner.bat]; else error 8"},
      {"no execute bit: the #! interpreter", "#!/bin/bash\necho\n", false,
       "/bin/bash: [/bin/bash] [" + path + "]; else sh"},
      {"no execute bit: one argument, blanks around it dropped", "#!  /usr/bin/env   bash -e \t\nx\n", false,
       "/usr/bin/env: [/usr/bin/env] [bash -e] [" + path + "]; else sh"},
      {"no execute bit: a carriage return stays in the name", "#!/bin/sh\r\necho\r\n", false,
       "/bin/sh\r: [/bin/sh\r] [" + path + "]; else sh"},
      {"no execute bit, no #!: the shell", "echo hi\n", false, "/bin/sh: [sh] [" + path + "]; else sh"},
      {"no execute bit, empty file: the shell", "", false, "/bin/sh: [sh] [" + path + "]; else sh"},
      {"no execute bit, a binary: refused", std::string("\177ELF\2\1\1\0\n", 9), false, "refused 13"},
      {"#! with no name after it is no interpreter line", "#!   \necho\n", false,
       "/bin/sh: [sh] [" + path + "]; else sh"},
      // As the kernel: a first line with no newline at all still names its interpreter.
      {"no execute bit: #! with no newline", "#!/bin/echo", false, "/bin/echo: [/bin/echo] [" + path + "]; else sh"},
      {"no execute bit: a NUL ends the argument", std::string("#!/bin/sh -e\0x y\n", 18), false,
       "/bin/sh: [/bin/sh] [-e] [" + path + "]; else error 13"},
      // A line longer than the kernel reads: cut at its 256th byte, the interpreter kept.
      {"no execute bit: a #! line beyond 256 bytes", "#!/bin/echo " + std::string(300, 'x') + "\n", false,
       "/bin/echo: [/bin/echo] [" + std::string(243, 'x') + "] [" + path + "]; else sh"},
      {"no execute bit: an interpreter name beyond 256 bytes names none", "#!/" + std::string(300, 'x') + "\n", false,
       "/bin/sh: [sh] [" + path + "]; else sh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Read error 0 and noexec false leave the head and the execute bit to decide alone.
    EXPECT_EQ(Show(PlanRun(path, "installGantryScanner.bat", {c.head, 0, c.executable, false})), c.expected);
  }
}

// Each cause comes with and without the execute bit, to show that neither refusal depends on it.
TEST(PlanRun, AFileFromANoexecFileSystemOrThatCannotBeReadIsRefusedWithItsReason) {
  const struct {
    const char* name;
    int readError;
    bool executable;
    bool noexec;
    std::string reason;
  } cases[] = {
      {"noexec, executable", 0, true, true, kPath + " is on a file system mounted noexec"},
      {"noexec, not executable", 0, false, true, kPath + " is on a file system mounted noexec"},
      // Handed to its interpreter anyway, it would fail there with the interpreter's message.
      {"unreadable, executable", EACCES, true, false, kPath + " cannot be read"},
      {"unreadable, not executable", EACCES, false, false, kPath + " cannot be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string head = c.readError == 0 ? "#!/bin/sh\necho\n" : "";
    const RunPlan plan = PlanRun(kPath, "x", {head, c.readError, c.executable, c.noexec});
    // All four rows give EACCES, 13 on Linux, noexec included; only the reason tells the causes
    // apart.
    EXPECT_EQ(Show(plan), "refused 13");
    EXPECT_EQ(plan.refusal, c.reason);
  }
}

TEST(PlanRun, AFailedStartNamesWhatIsMissing) {
  // With no execute bit the program to start is the #! interpreter, so ENOENT and EACCES are about
  // that name, not about the script.
  const RunPlan interpreted = PlanRun(kPath, "x", {"#!/usr/bin/no-such-shell\n", 0, false, false});
  // Executable, so the plan starts the file itself, and ENOENT then points to the loader an ELF
  // file needs.
  const RunPlan plain = PlanRun(kPath, "x", {"\177ELF\2\1\1", 0, true, false});
  const std::string interpreterLine = "interpreter \"/usr/bin/no-such-shell\" named on the first line of " + kPath;
  const struct {
    const char* name;
    const RunPlan& plan;
    int error;
    std::string expected;
  } cases[] = {
      {"missing interpreter", interpreted, ENOENT, interpreterLine},
      {"interpreter not executable", interpreted, EACCES, interpreterLine},
      {"an ELF whose loader is missing", plain, ENOENT, kPath + " is there; what it needs to run is not"},
      {"the system's text says it all", plain, ENOEXEC, ""},
      {"permission denied on the file itself", plain, EACCES, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DescribeStartFailure(c.plan, c.error), c.expected);
  }
}

}  // namespace
