/*
 * Starts real shell scripts through RunAndWait and StartProcess and checks where they are looked
 * for, how they are run and what is reported when they cannot start. The fixture gives each test
 * its own script folder on PATH and a separate working folder, and puts both settings back
 * afterwards. Scripts mostly prove that they ran by leaving a mark file, which Exists looks for
 * under the root folder. Because PATH, the working folder, signals and standard input belong to
 * the whole process, tests that change them must restore them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "offer/run_and_wait.h"
#include "platform/process.h"
#include "prepared_as_tool.h"
#include "test_support.h"

namespace {

// Scripts in a PATH folder of their own, and a separate working folder.
class ProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = folder_.path().string();
    bin_ = root_ + "/bin";
    work_ = root_ + "/work";
    ASSERT_EQ(mkdir(bin_.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(work_.c_str(), 0755), 0);
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    // The relative entry and the empty one, which means the working folder, are there to be
    // ignored. The system folders stay, as the scripts need touch, sleep and sed.
    setenv("PATH", ("relative:" + bin_ + "::/usr/bin:/bin").c_str(), 1);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_cwd_ = cwd;
    ASSERT_EQ(chdir(work_.c_str()), 0);
  }
  void TearDown() override {
    // Leaves the temporary folder before the member folder_ is destroyed, so the process is not
    // left standing in it.
    ASSERT_EQ(chdir(old_cwd_.c_str()), 0);
    setenv("PATH", old_path_.c_str(), 1);
  }

  static void Script(const std::string& path, const std::string& body, mode_t mode) { WriteFile(path, body, mode); }
  bool Exists(const std::string& name) const { return access((root_ + "/" + name).c_str(), F_OK) == 0; }

  TempFolder folder_;
  std::string root_, bin_, work_, old_path_, old_cwd_;
};

// Decided by the script's last act, not by how long the call took: its mark is there when the
// call returns, however busy the machine.
TEST_F(ProcessTest, RunAndWaitReturnsOnlyAfterTheScriptEnded) {
  // The mark is made after the sleep, so a call that returned early would not find it.
  Script(bin_ + "/installSlow.bat", "#!/bin/sh\nsleep 0.3\ntouch '" + root_ + "/done'\n", 0755);
  EXPECT_EQ(RunAndWait("installSlow.bat"), Outcome::kInstallerRan);
  EXPECT_TRUE(Exists("done"));
}

TEST_F(ProcessTest, ScriptsWithoutExecuteBitOrShebangRunThroughTheShell) {
  // The script finds the root folder through $0, so this also checks that the shell is given the
  // script's path with its folder, not its bare name.
  Script(bin_ + "/installPlain.bat", "touch \"$(dirname \"$0\")/../plain\"\n", 0644);
  Script(bin_ + "/installNoShebang.bat", "touch \"$(dirname \"$0\")/../noshebang\"\n", 0755);
  EXPECT_EQ(RunAndWait("installPlain.bat"), Outcome::kInstallerRan);
  EXPECT_EQ(RunAndWait("installNoShebang.bat"), Outcome::kInstallerRan);
  EXPECT_TRUE(Exists("plain"));
  EXPECT_TRUE(Exists("noshebang"));
}

TEST_F(ProcessTest, AScriptRunsByItsOwnInterpreterWithOrWithoutExecutePermission) {
  const std::string ran = "touch '" + root_ + "/ran'\n";
  const struct {
    const char* name;
    std::string body;
  } cases[] = {
      // dash, the /bin/sh here, has no [[: only bash runs this line.
      {"#!/bin/bash", "#!/bin/bash\n[[ -n x ]] && " + ran},
      {"#! with blanks and one argument", "#!  /usr/bin/env   bash  \n[[ -n x ]] && " + ran},
      {"no #! line", ran},
  };
  for (const auto& c : cases) {
    for (const mode_t mode : {0755, 0644}) {
      SCOPED_TRACE(std::string(c.name) + (mode == 0755 ? ", executable" : ", not executable"));
      // Removes the mark of the previous round, which would otherwise make a script that never ran
      // look as if it had.
      unlink((root_ + "/ran").c_str());
      Script(bin_ + "/installShebang.bat", c.body, mode);
      EXPECT_EQ(RunAndWait("installShebang.bat"), Outcome::kInstallerRan);
      EXPECT_TRUE(Exists("ran"));
    }
  }
}

TEST_F(ProcessTest, AMissingInterpreterIsReportedAsThatNotAsAMissingScript) {
  // A missing interpreter and a missing script give the same error 2, so only the detail after the
  // colon tells them apart. The carriage return has to appear as a visible \r inside the quotes,
  // and an argument such as -e is not part of the reported name.
  const std::string script = bin_ + "/installInterpreter.bat";
  const struct {
    const char* name;
    std::string body;
    std::string reported;
  } cases[] = {
      {"CRLF line ends", "#!/bin/sh\r\necho hi\r\n", "\"/bin/sh\\r\""},
      {"an interpreter that does not exist", "#!/nonexistent/sh -e\necho hi\n", "\"/nonexistent/sh\""},
  };
  for (const auto& c : cases) {
    for (const mode_t mode : {0755, 0644}) {
      SCOPED_TRACE(std::string(c.name) + (mode == 0755 ? ", executable" : ", not executable"));
      Script(script, c.body, mode);
      CaptureFd err(2);
      EXPECT_EQ(RunAndWait("installInterpreter.bat"), Outcome::kNotStarted);
      EXPECT_EQ(err.Take(),
                "Could not start installInterpreter.bat, error 2 (No such file or directory): interpreter " +
                    c.reported + " named on the first line of " + script + "\n");
    }
  }
}

// One file shows both: the script writes env-seen by a relative name, so finding it in work_
// proves the working folder, and its content proves the variable.
TEST_F(ProcessTest, ChildSharesWorkingFolderAndEnvironment) {
  setenv("USBOFFER_TEST_MARK", "shared", 1);
  Script(bin_ + "/installEnv.bat", "#!/bin/sh\nprintf '%s' \"$USBOFFER_TEST_MARK\" > env-seen\n", 0755);
  EXPECT_EQ(RunAndWait("installEnv.bat"), Outcome::kInstallerRan);
  unsetenv("USBOFFER_TEST_MARK");
  std::ifstream seen(work_ + "/env-seen");
  std::string text;
  std::getline(seen, text);
  EXPECT_EQ(text, "shared");
}

TEST_F(ProcessTest, InterruptsDuringTheInstallerAreForTheInstallerAlone) {
  // Declared before the tool guard and so destroyed after it: the handling of both signals is put
  // back last.
  const SignalGuard interrupts(SIGINT), quits(SIGQUIT);
  const PreparedAsTool tool;
  // The installer records which signals it was started with ignored, then interrupts the
  // tool (this test) as a Ctrl-C to the whole terminal would.
  Script(
      bin_ + "/installInterrupt.bat",
      "#!/bin/sh\nsed -n 's/^SigIgn:\\s*//p' /proc/$$/status > '" + root_ + "/ignored'\nkill -INT $PPID\nsleep 0.2\n",
      0755);
  // Returning at all is part of the check: with SIGINT at its default, the script's kill would
  // have ended this process. The script's short sleep keeps it running while the signal arrives.
  EXPECT_EQ(RunAndWait("installInterrupt.bat"), Outcome::kInstallerRan);
  // The installer started with SIGINT, SIGQUIT and SIGPIPE at their defaults.
  const unsigned long ignored = std::stoul(ReadFile(root_ + "/ignored"), nullptr, 16);
  // Signal n is bit n - 1 of the mask. SIGINT is 2, SIGQUIT 3 and SIGPIPE 13 on Linux, so the bits
  // tested are 0x2, 0x4 and 0x1000, together 0x1006.
  EXPECT_EQ(ignored & (1ul << (SIGINT - 1) | 1ul << (SIGQUIT - 1) | 1ul << (SIGPIPE - 1)), 0ul) << std::hex << ignored;
  // And the tool has its own handling back.
  struct sigaction now;
  ASSERT_EQ(sigaction(SIGINT, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  ASSERT_EQ(sigaction(SIGQUIT, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(ProcessTest, MissingScriptIsReportedAndNotWaitedFor) {
  CaptureFd err(2);
  EXPECT_EQ(RunAndWait("installNowhere.bat"), Outcome::kNotStarted);
  // Where it looked: a user would otherwise search the working folder.
  const std::string own = std::filesystem::canonical("/proc/self/exe").parent_path().string();
  EXPECT_EQ(err.Take(), "Could not start installNowhere.bat, error 2 (No such file or directory): not in " + own +
                            " (the tool's folder) or a folder of PATH that only root can change; the working"
                            " folder is never searched\n");
}

// su without - keeps the user's PATH: a script others could have put there never runs as root,
// and the line says which folder held one and why; a later folder root alone keeps still counts.
TEST_F(ProcessTest, AScriptOthersCouldChangeIsPassedOverForOneOnlyRootCould) {
  // Another user's run cannot create folders that belong to root, which the second half needs.
  if (geteuid() != 0) GTEST_SKIP() << "judged as root's PATH";
  // Opens the parent to root's writing alone, so that bin_ itself is the only reason for the
  // refusal.
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  // Everyone may write here, and the sticky bit does not make up for it: others could still add a
  // script.
  ASSERT_EQ(chmod(bin_.c_str(), 01777), 0);
  Script(bin_ + "/installPlanted.bat", "#!/bin/sh\ntouch '" + root_ + "/planted'\n", 0755);
  int error = 0;
  std::string detail;
  // Called directly rather than through RunAndWait, to get at the error and the detail separately.
  EXPECT_EQ(StartProcess("installPlanted.bat", &error, &detail), nullptr);
  EXPECT_EQ(error, ENOENT);
  EXPECT_NE(detail.find("; " + bin_ + " holds one, but it is not searched: users other than root can change " + bin_ +
                        ": everyone may write it"),
            std::string::npos)
      << detail;
  const std::string later = root_ + "/later";
  ASSERT_EQ(mkdir(later.c_str(), 0755), 0);
  Script(later + "/installPlanted.bat", "#!/bin/sh\ntouch '" + root_ + "/ran'\n", 0755);
  // The writable folder still stands first, so the search has to go past it rather than stop
  // there.
  setenv("PATH", (bin_ + ":" + later + ":/usr/bin:/bin").c_str(), 1);
  EXPECT_EQ(RunAndWait("installPlanted.bat"), Outcome::kInstallerRan);
  EXPECT_TRUE(Exists("ran"));
  EXPECT_FALSE(Exists("planted"));
}

// Both places are reachable through the PATH of SetUp: the working folder by its empty entry, the
// other by "relative". ENOENT shows they were not even considered.
TEST_F(ProcessTest, ScriptsInTheWorkingOrRelativeFoldersNeverRun) {
  Script(work_ + "/installPlanted.bat", "#!/bin/sh\ntouch '" + root_ + "/planted'\n", 0755);
  ASSERT_EQ(mkdir((work_ + "/relative").c_str(), 0755), 0);
  Script(work_ + "/relative/installPlanted.bat", "#!/bin/sh\ntouch '" + root_ + "/planted'\n", 0755);
  int error = 0;
  std::string detail;
  EXPECT_EQ(StartProcess("installPlanted.bat", &error, &detail), nullptr);
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(Exists("planted"));
}

TEST_F(ProcessTest, AFolderOfTheSameNameIsPassedOver) {
  // Mode 0755 gives the folder execute permission, so a check of that permission alone would take
  // it for a script.
  ASSERT_EQ(mkdir((bin_ + "/installTwice.bat").c_str(), 0755), 0);
  const std::string later = root_ + "/later";
  ASSERT_EQ(mkdir(later.c_str(), 0755), 0);
  Script(later + "/installTwice.bat", "#!/bin/sh\ntouch '" + root_ + "/ran'\n", 0755);
  setenv("PATH", (bin_ + ":" + later + ":/usr/bin:/bin").c_str(), 1);
  EXPECT_EQ(RunAndWait("installTwice.bat"), Outcome::kInstallerRan);
  EXPECT_TRUE(Exists("ran"));
}

// The header's length, 20, is passed explicitly, because the string would otherwise end at its
// first zero byte. The touch line after it leaves a mark if a shell ever reads the file.
TEST_F(ProcessTest, ABinaryIsNeverRunAsAShellScript) {
  // An ELF header for a machine nobody runs, then a line a shell would run.
  const std::string binary = std::string(
                                 "\x7f"
                                 "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x34\x12",
                                 20) +
                             "\ntouch '" + root_ + "/ran'\n";
  const struct {
    unsigned mode;
    const char* reported;
  } cases[] = {
      {0755, "Could not start installForeign.bat, error 8 (Exec format error)\n"},
      {0644, "Could not start installForeign.bat, error 13 (Permission denied)\n"},
  };
  for (const auto& c : cases) {
    // Prints the mode in decimal: 0755 appears as 493 and 0644 as 420.
    SCOPED_TRACE(c.mode);
    Script(bin_ + "/installForeign.bat", binary, c.mode);
    CaptureFd err(2);
    EXPECT_EQ(RunAndWait("installForeign.bat"), Outcome::kNotStarted);
    EXPECT_EQ(err.Take(), c.reported);
    EXPECT_FALSE(Exists("ran"));
  }
}

// O_NONBLOCK belongs to the open pipe, not to one descriptor, so a change made by the child
// through its inherited standard input also shows in this process.
TEST_F(ProcessTest, AnInstallerThatMakesAPipedInputNonBlockingHasItPutBack) {
  // Answers from a pipe: whoever reads it after the tool must find it as it was.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // Keeps the real standard input, which the next line replaces with the pipe's reading end.
  const int saved = dup(STDIN_FILENO);
  ASSERT_EQ(dup2(ends[0], STDIN_FILENO), STDIN_FILENO);
  Script(bin_ + "/installNonBlocking.bat", std::string("#!/bin/sh\nexec '") + TTY_TAMPER + "' nonblock\n", 0755);
  const bool ran = RunAndWait("installNonBlocking.bat") == Outcome::kInstallerRan;
  // Read while the pipe is still standard input; after the dup2 below it would describe the
  // original one.
  const int flags = fcntl(STDIN_FILENO, F_GETFL);
  dup2(saved, STDIN_FILENO);
  for (int fd : {saved, ends[0], ends[1]}) close(fd);
  EXPECT_TRUE(ran);
  EXPECT_EQ(flags & O_NONBLOCK, 0);
}

}  // namespace
