// The question and the installers on a real pseudo-terminal, where Ctrl-C, Ctrl-D and an
// installer that changes the terminal's mode behave as they do for a user; pipes cannot
// show any of this.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "offer/run_and_wait.h"
#include "platform/confirm.h"
#include "platform/linux/terminal_prompt.h"
#include "platform/linux/terminal_state.h"
#include "platform/startup.h"
#include "pty_session.h"
#include "test_support.h"

namespace {

const char* Word(Answer answer) { return answer == Answer::kYes ? "yes" : answer == Answer::kNo ? "no" : "dismissed"; }

class TerminalTest : public testing::Test {
 protected:
  // Installer scripts in a folder the child puts on its PATH.
  void Script(const std::string& name, const std::string& body) {
    WriteFile(folder_ / name, "#!/bin/sh\n" + body, 0755);
  }

  // An installer that leaves the terminal or the input changed (see tty_tamper.cc).
  void Tamper(const std::string& name, const std::string& what) {
    Script(name, std::string("exec '") + TTY_TAMPER + "' " + what + "\n");
  }

  // In the child: runs `setup`, then the installers, then asks the questions, and prints
  // the answers and whether the input was left non-blocking.
  std::function<int()> Run(
      std::vector<std::string> installers, std::vector<std::string> questions, std::function<void()> setup = [] {}) {
    const std::string path = folder_.path().string() + ":/usr/bin:/bin";
    return [=] {
      PrepareProcess();  // as main starts
      setenv("PATH", path.c_str(), 1);
      setup();
      for (const std::string& installer : installers) RunAndWait(installer.c_str());
      std::string results = "results:";
      for (const std::string& question : questions)
        results += std::string(Word(ConfirmYesNo(question.c_str(), nullptr))) + ",";
      results += (fcntl(STDIN_FILENO, F_GETFL) & O_NONBLOCK) ? " input:non-blocking" : " input:blocking";
      std::printf("%s\n", results.c_str());
      return 0;
    };
  }

  static std::string Prompt(const std::string& question) { return "Confirm: " + question + " [Y/n] "; }

  // Types `keys` as a person who has read the question: past the time in which an Enter alone
  // is taken for one meant before the question. A pause only ever lasts longer on a busy
  // machine, which keeps the keys outside the window; the rule's edges are judged by
  // terminal_prompt_test.cc on a clock of its own.
  static void TypeOnceRead(PtySession& tool, const std::string& keys) {
    usleep((kHastyEnterMs + 200) * 1000);
    tool.Type(keys);
  }

  TempFolder folder_;
};

TEST_F(TerminalTest, CtrlDDeclinesThisAndEveryLaterQuestionEachOnItsOwnLine) {
  PtySession tool(Run({}, {"A?", "B?", "C?"}));
  ASSERT_TRUE(tool.WaitFor(Prompt("A?")));
  tool.Type("\x04");
  // Nothing more is typed: a tool that read the terminal again would wait here for ever.
  EXPECT_TRUE(
      tool.WaitFor("\r\n" + Prompt("B?") + "\r\n" + Prompt("C?") + "\r\nresults:dismissed,dismissed,dismissed,"))
      << tool.transcript();
  EXPECT_EQ(tool.Wait(), 0);
}

TEST_F(TerminalTest, WhatAnInstallerLeftChangedIsPutBackBeforeTheNextQuestion) {
  const struct {
    const char* name;
    std::string installer;
    const char* printed;  // by the installer, once it has done its damage
  } cases[] = {
      {"raw mode without echo", "stty raw -echo\necho raw now\n", "raw now"},
      // Left in the background, the tool would have the question declined unread.
      {"the foreground of its own terminal taken", std::string("'") + TTY_TAMPER + "' foreground\n",
       "tampered: foreground"},
      {"the input non-blocking", std::string("exec '") + TTY_TAMPER + "' nonblock\n", "tampered: nonblock"},
      // A child, not the installer, moved it to a group of its own and ended: nobody holds it,
      // and with no shell to bring the tool back (fg), the next question would never come.
      {"the foreground left to a group that has ended",
       std::string("'") + TTY_TAMPER + "' foreground\necho group gone\n", "group gone"},
      // A child that took it and is still alive when its installer ends: its group is one the
      // installer made, though the child no longer has the installer for a parent. (A job
      // started with & in sh reads /dev/null unless told otherwise.)
      {"the foreground held by a child that outlives its installer",
       std::string("'") + TTY_TAMPER + "' hold \"$0.held\" <&2 &\n" +
           "until [ -e \"$0.held\" ]; do sleep 0.01; done\necho child holds it\n",
       "child holds it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Script("installChange.bat", c.installer);
    PtySession tool(Run({"installChange.bat"}, {"After?"}));
    ASSERT_TRUE(tool.WaitFor(c.printed)) << tool.transcript();
    ASSERT_TRUE(tool.WaitFor(Prompt("After?"))) << tool.transcript();
    tool.Type("y\r");
    // Enter is a newline again, what is typed is echoed again, and the input blocks again.
    EXPECT_TRUE(tool.WaitFor("y\r\nresults:yes, input:blocking")) << tool.transcript();
    EXPECT_EQ(tool.Wait(), 0);
  }
}

TEST_F(TerminalTest, EnterAnswersWhateverModeTheTerminalWasLeftInAndTheModeIsPutBack) {
  const struct {
    const char* name;
    void (*change)(termios&);
  } cases[] = {
      {"stty raw", [](termios& mode) { cfmakeraw(&mode); }},
      {"stty -icrnl", [](termios& mode) { mode.c_iflag &= ~ICRNL; }},
      {"stty -echo", [](termios& mode) { mode.c_lflag &= ~ECHO; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto change = c.change;
    PtySession tool([change] {
      termios mode, after;
      tcgetattr(STDIN_FILENO, &mode);
      change(mode);
      tcsetattr(STDIN_FILENO, TCSANOW, &mode);
      const Answer first = ConfirmYesNo("First?", nullptr);
      const Answer second = ConfirmYesNo("Second?", nullptr);
      tcgetattr(STDIN_FILENO, &after);
      const bool same = after.c_iflag == mode.c_iflag && after.c_oflag == mode.c_oflag &&
                        after.c_lflag == mode.c_lflag && after.c_cflag == mode.c_cflag;
      std::printf("\r\nresults:%s,%s mode:%s\r\n", Word(first), Word(second), same ? "same" : "changed");
      return 0;
    });
    ASSERT_TRUE(tool.WaitFor(Prompt("First?"))) << tool.transcript();
    tool.Type("n\r");
    // The answer is echoed and ends its line: the next question starts on a line of its own.
    ASSERT_TRUE(tool.WaitFor("n\r\n" + Prompt("Second?"))) << tool.transcript();
    TypeOnceRead(tool, "\r");
    EXPECT_TRUE(tool.WaitFor("results:no,yes mode:same")) << tool.transcript();
    EXPECT_EQ(tool.Wait(), 0);
  }
}

// A second Enter pressed right after the one that started the tool, or an Enter too many, lands
// before anyone could have read the question: it is thrown away and the question drawn again
// on the next line. An explicit answer typed as soon as the question shows counts at once, so
// a driver that answers what it sees still works.
TEST_F(TerminalTest, AnEnterBeforeTheQuestionCouldBeReadNeverAnswersIt) {
  const struct {
    const char* name;
    const char* atOnce;
    const char* echoed;  // what the terminal shows after the question, up to the results
    const char* result;
  } cases[] = {
      {"Enter alone: drawn again, and an Enter once read is Yes", "\r", "\r\n", "yes"},
      {"y", "y\r", "y\r\n", "yes"},
      {"n", "n\r", "n\r\n", "no"},
      {"Escape", "\x1b\r", "^[\r\n", "no"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession tool(Run({}, {"Install?"}));
    ASSERT_TRUE(tool.WaitFor(Prompt("Install?"))) << tool.transcript();
    tool.Type(c.atOnce);
    if (std::string(c.atOnce) == "\r") {
      ASSERT_TRUE(tool.WaitFor("\r\n" + Prompt("Install?"))) << tool.transcript();
      TypeOnceRead(tool, "\r");
    }
    EXPECT_TRUE(tool.WaitFor(std::string(c.echoed) + "results:" + c.result + ",")) << tool.transcript();
    EXPECT_EQ(tool.Wait(), 0);
  }
}

TEST_F(TerminalTest, CtrlCAtAQuestionOnARawTerminalEndsTheToolAndLeavesTheModeAsItWas) {
  PtySession tool([] {
    termios mode;
    tcgetattr(STDIN_FILENO, &mode);
    cfmakeraw(&mode);
    tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    ConfirmYesNo("Interrupted?", nullptr);
    std::printf("not ended\r\n");
    return 0;
  });
  ASSERT_TRUE(tool.WaitFor(Prompt("Interrupted?"))) << tool.transcript();
  tool.Type("\x03");
  const int status = tool.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << tool.transcript();
  termios after;
  ASSERT_EQ(tcgetattr(tool.terminal(), &after), 0);
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), 0u) << "the user's raw mode was not put back";
}

TEST_F(TerminalTest, AnArrowKeyInTheLineIsNoAnswer) {
  PtySession tool(Run({}, {"Arrow?"}));
  ASSERT_TRUE(tool.WaitFor(Prompt("Arrow?")));
  tool.Type("yes\x1b[A\r");
  ASSERT_TRUE(tool.WaitFor(Prompt("Arrow?"))) << "asked again: " << tool.transcript();
  tool.Type("y\r");
  EXPECT_TRUE(tool.WaitFor("results:yes,")) << tool.transcript();
  EXPECT_EQ(tool.Wait(), 0);
}

TEST_F(TerminalTest, CtrlCOrCtrlBackslashDuringAnInstallerReachesOnlyTheInstallerAndAtAQuestionEndsTheTool) {
  const struct {
    const char* name;
    const char* key;
    int signal;
    const char* trapped;  // the shell's name for it
  } cases[] = {
      {"Ctrl-C", "\x03", SIGINT, "INT"},
      {"Ctrl-\\", "\x1c", SIGQUIT, "QUIT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ended = folder_ / "installer-ended";
    Script("installTrap.bat", std::string("trap 'echo installer interrupted; touch \"") + ended + "\"; exit 3' " +
                                  c.trapped + "\necho installer started\nwhile :; do sleep 0.1; done\n");
    PtySession tool(Run({"installTrap.bat"}, {"Next?"}));
    ASSERT_TRUE(tool.WaitFor("installer started")) << tool.transcript();
    tool.Type(c.key);
    ASSERT_TRUE(tool.WaitFor("installer interrupted")) << tool.transcript();
    // The walk goes on once the installer has ended.
    ASSERT_TRUE(tool.WaitFor(Prompt("Next?"))) << tool.transcript();
    EXPECT_EQ(ReadFile(ended), "");
    tool.Type(c.key);
    const int status = tool.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
        << "status " << status << ": " << tool.transcript();
    unlink(ended.c_str());
  }
}

TEST_F(TerminalTest, TheQuestionIsShownExactlyOnceOnTheTerminalTheAnswerComesFrom) {
  const std::string log = folder_ / "log";
  const struct {
    const char* name;
    std::function<void()> setup;
    std::optional<std::string> logged;  // where stderr goes to the log: what it must hold
  } cases[] = {
      {"stderr to a file", [log] { dup2(open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2); }, Prompt("Shown?")},
      {"stderr closed", [] { close(2); }, std::nullopt},
      {"stderr to a pipe nobody reads",
       [] {
         int ends[2];
         if (pipe(ends) == 0) dup2(ends[1], 2);
       },
       std::nullopt},
      // The same terminal by another name: through /dev/tty fstat sees another device.
      {"stderr through /dev/tty", [] { dup2(open("/dev/tty", O_WRONLY), 2); }, std::nullopt},
      {"stdin through /dev/tty", [] { dup2(open("/dev/tty", O_RDONLY), 0); }, std::nullopt},
      {"stdin the terminal opened read-only, stderr to a file",
       [log] {
         dup2(open(ttyname(0), O_RDONLY), 0);
         dup2(open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
       },
       Prompt("Shown?")},
      {"stdin read-only, no controlling terminal, stderr to a file",
       [log] {
         const int input = open(ttyname(0), O_RDONLY | O_NOCTTY);
         signal(SIGHUP, SIG_IGN);  // a session leader that lets its terminal go is hung up
         ioctl(0, TIOCNOTTY);
         signal(SIGHUP, SIG_DFL);
         dup2(input, 0);
         dup2(open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
       },
       Prompt("Shown?")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(log, "");
    PtySession tool(Run({}, {"Shown?"}, c.setup));
    ASSERT_TRUE(tool.WaitFor(Prompt("Shown?"))) << tool.transcript();
    tool.Type("n\r");
    EXPECT_TRUE(tool.WaitFor("results:no,")) << tool.transcript();
    EXPECT_EQ(tool.Wait(), 0);
    // Once on the terminal: standard error is not the terminal, so it was not shown there twice.
    EXPECT_EQ(tool.transcript().find(Prompt("Shown?")), tool.transcript().rfind(Prompt("Shown?")));
    if (c.logged) {
      EXPECT_EQ(ReadFile(log), *c.logged) << "the log keeps its copy";
    }
  }
}

TEST_F(TerminalTest, KeysTypedWhileAnInstallerRunsDoNotAnswerTheNextQuestion) {
  // It ends once the Enter waits in the input, which it leaves unread: no race with a clock.
  Script("installWait.bat", "echo please wait\nuntil bash -c 'read -t 0'; do sleep 0.05; done\n");
  PtySession tool(Run({"installWait.bat"}, {"Next?"}));
  ASSERT_TRUE(tool.WaitFor("please wait")) << tool.transcript();
  tool.Type("\r");  // an Enter meant for the installer, which does not read it
  ASSERT_TRUE(tool.WaitFor(Prompt("Next?"))) << tool.transcript();
  tool.Type("n\r");
  EXPECT_TRUE(tool.WaitFor("results:no,")) << tool.transcript();
  EXPECT_EQ(tool.Wait(), 0);
}

// An installer that leaves a child reading the terminal: the child must never take the answer
// to a later question. It is left in the installer's own group, in the background once the
// installer has ended, so its read stops it instead.
TEST_F(TerminalTest, WhatAnInstallerLeftBehindNeverReadsTheNextAnswer) {
  const struct {
    const char* name;
    const char* before;  // what the child does before its read
  } cases[] = {
      {"a reader", ""},
      // A background read would not stop it: it is stopped outright.
      {"a reader that ignores SIGTTIN", "trap '' TTIN; "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The installer ends once its child waits in its read (the system call's number in /proc),
    // so that the read began while the installer's group held the terminal.
    Script("installLeaves.bat", std::string("(") + c.before +
                                    "read line </dev/tty; echo \"child took: $line\") &\nchild=$!\n"
                                    "until [ \"$(cut -d' ' -f1 /proc/$child/syscall)\" = " +
                                    std::to_string(SYS_read) + " ]; do sleep 0.01; done\necho installer ends\n");
    PtySession tool(Run({"installLeaves.bat"}, {"Next?", "Last?"}));
    ASSERT_TRUE(tool.WaitFor("installer ends")) << tool.transcript();
    ASSERT_TRUE(tool.WaitFor(Prompt("Next?"))) << tool.transcript();
    tool.Type("n\r");
    ASSERT_TRUE(tool.WaitFor(Prompt("Last?"))) << tool.transcript();
    tool.Type("n\r");
    EXPECT_TRUE(tool.WaitFor("results:no,no,")) << tool.transcript();
    EXPECT_EQ(tool.Wait(), 0);
    EXPECT_EQ(tool.transcript().find("child took"), std::string::npos) << tool.transcript();
  }
}

// A child an installer left takes the foreground while the next question is shown, and stays
// or ends at once: the tool takes the terminal back at its next read instead of stopping to
// wait for fg (with no shell here, it would wait for ever; at a shell, the key typed at the
// question would be read by the shell). What was typed meanwhile answers nothing.
// A child an installer left, which tries to take the terminal's foreground once the next
// question is on screen, finds its terminal hung up (the installer's own, closed at its end):
// it cannot take the user's, and the question is answered as it is.
TEST_F(TerminalTest, AChildAnInstallerLeftCannotTakeTheTerminalAtAQuestion) {
  for (const char* how : {"stay", "leave"}) {
    SCOPED_TRACE(how);
    const std::string shown = folder_ / "shown", taken = folder_ / "taken", tried = folder_ / "tried";
    unlink(shown.c_str());
    unlink(taken.c_str());
    unlink(tried.c_str());
    // The child ignores the hang-up before its installer ends (a `nohup`), so that it lives on.
    const std::string ready = folder_ / "ready";
    unlink(ready.c_str());
    Script("installLater.bat", std::string("(trap '' HUP; touch '") + ready + "'; '" + TTY_TAMPER + "' later '" + shown +
                                   "' '" + taken + "' " + how + " <&2; echo $? >'" + tried + "') &\nuntil [ -e '" +
                                   ready + "' ]; do sleep 0.01; done\necho installer ends\n");
    PtySession tool(Run({"installLater.bat"}, {"Next?"}));
    ASSERT_TRUE(tool.WaitFor(Prompt("Next?"))) << tool.transcript();
    WriteFile(shown, "");
    for (int tries = 0; tries < 1000 && access(tried.c_str(), F_OK) != 0; ++tries) usleep(10000);
    ASSERT_EQ(access(tried.c_str(), F_OK), 0) << "the child never tried";
    EXPECT_NE(access(taken.c_str(), F_OK), 0) << "the child took a terminal's foreground";
    TypeOnceRead(tool, "n\r");
    EXPECT_TRUE(tool.WaitFor("results:no,")) << tool.transcript();
    EXPECT_EQ(tool.Wait(), 0);
  }
}

// A child an installer left, which ends while the next question waits for its answer, is
// reaped then: no zombie stays for as long as nobody answers.
TEST_F(TerminalTest, AnOrphanThatEndsWhileAQuestionWaitsIsReaped) {
  const std::string go = folder_ / "go";
  // It ignores the hang-up its terminal's end brings, as nohup would: it lives on.
  const std::string ready = folder_ / "ready";
  Script("installOrphan.bat", "(trap '' HUP; touch '" + ready + "'; until [ -e '" + go +
                                  "' ]; do sleep 0.01; done) &\nuntil [ -e '" + ready +
                                  "' ]; do sleep 0.01; done\necho installer ends\n");
  const std::string path = folder_.path().string() + ":/usr/bin:/bin";
  PtySession tool([path] {
    PrepareProcess();
    setenv("PATH", path.c_str(), 1);
    std::printf("tool %d\n", static_cast<int>(getpid()));
    std::fflush(stdout);
    RunAndWait("installOrphan.bat");
    std::printf("results:%s,\n", Word(ConfirmYesNo("Next?", nullptr)));
    return 0;
  });
  ASSERT_TRUE(tool.WaitFor("installer ends")) << tool.transcript();
  ASSERT_TRUE(tool.WaitFor(Prompt("Next?"))) << tool.transcript();
  int pid = 0;
  ASSERT_EQ(std::sscanf(tool.transcript().c_str(), "tool %d", &pid), 1) << tool.transcript();
  const std::string children = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
  ASSERT_NE(ReadFile(children), "") << "the orphan did not come to the tool";
  WriteFile(go, "");
  std::string left;
  for (int tries = 0; tries < 1000 && !(left = ReadFile(children)).empty(); ++tries) usleep(10000);
  EXPECT_EQ(left, "") << "children of the tool, zombies among them, while the question waits";
  tool.Type("n\r");
  EXPECT_TRUE(tool.WaitFor("results:no,")) << tool.transcript();
  EXPECT_EQ(tool.Wait(), 0);
}

// With no question after the last installer, what was typed during it and left unread is
// discarded all the same: it must not reach the shell that reads next.
TEST_F(TerminalTest, KeysTypedDuringTheLastInstallerDoNotReachWhatReadsNext) {
  Script("installWait.bat", "echo please wait\nuntil bash -c 'read -t 0'; do sleep 0.05; done\n");
  PtySession tool(Run({"installWait.bat"}, {}));
  ASSERT_TRUE(tool.WaitFor("please wait")) << tool.transcript();
  tool.Type("rm -rf ~\r");
  EXPECT_TRUE(tool.WaitFor("results:")) << tool.transcript();
  EXPECT_EQ(tool.Wait(), 0);
  int pending = -1;
  ASSERT_EQ(ioctl(tool.terminal(), FIONREAD, &pending), 0);
  EXPECT_EQ(pending, 0) << "bytes left for the next reader";
}

TEST_F(TerminalTest, AQuestionLargerThanTheTerminalBufferIsShownWholeOnANonBlockingOutput) {
  // Standard input, output and error share one open terminal; the tool did not make it so.
  const std::string question = std::string(256 * 1024, 'q') + "?";
  PtySession tool(Run({}, {question}, [] { fcntl(2, F_SETFL, fcntl(2, F_GETFL) | O_NONBLOCK); }));
  ASSERT_TRUE(tool.WaitFor(Prompt(question))) << tool.transcript().size() << " bytes shown";
  tool.Type("y\r");
  EXPECT_TRUE(tool.WaitFor("results:yes, input:non-blocking")) << "and the flag is left as it was";
  EXPECT_EQ(tool.Wait(), 0);
}

TEST_F(TerminalTest, ABackgroundToolLeavesTheTerminalAloneAndIsNotStopped) {
  Tamper("installRaw.bat", "raw");
  const std::string path = folder_.path().string() + ":/usr/bin:/bin";
  // The tool runs in a process group of its own that is not the terminal's foreground: the
  // shell's. Setting the mode or flushing would stop it, or, with SIGTTOU held, go through
  // on a terminal that is not its own. The installer's raw mode is its own terminal's.
  PtySession session([path] {
    setenv("PATH", path.c_str(), 1);
    termios before;
    tcgetattr(STDIN_FILENO, &before);
    const pid_t tool = fork();
    if (tool == 0) {
      setpgid(0, 0);
      RunAndWait("installRaw.bat");
      _exit(0);
    }
    int status = 0;
    waitpid(tool, &status, WUNTRACED);
    if (WIFSTOPPED(status)) {
      std::printf("tool stopped by signal %d\n", WSTOPSIG(status));
      kill(tool, SIGKILL);
      waitpid(tool, &status, 0);
      return 1;
    }
    termios after;
    const bool same = tcgetattr(STDIN_FILENO, &after) == 0 && after.c_lflag == before.c_lflag &&
                      after.c_iflag == before.c_iflag && after.c_oflag == before.c_oflag;
    std::printf("tool ended, terminal %s\n", same ? "left to its owner" : "changed");
    return 0;
  });
  EXPECT_TRUE(session.WaitFor("tampered: raw")) << session.transcript();
  EXPECT_TRUE(session.WaitFor("tool ended, terminal left to its owner")) << session.transcript();
  EXPECT_EQ(session.Wait(), 0);
}

// The wait for fg is a read of no bytes, which stops a background job and lets a foreground one
// through in one step: a job that fg brought back just before it must not stop, for nobody
// would continue it. A job of its own group under a parent of the same session (a shell), given
// the foreground or not, calls the wait; the parent sees it stop or return.
TEST(WaitForForeground, AForegroundJobGoesOnAndABackgroundJobStopsUntilContinued) {
  for (const bool foreground : {true, false}) {
    SCOPED_TRACE(foreground ? "in the foreground" : "in the background");
    PtySession shell([foreground] {
      int go[2];
      if (pipe(go) != 0) return 2;
      const pid_t job = fork();
      if (job == 0) {
        char byte;
        if (read(go[0], &byte, 1) != 1) _exit(3);
        _exit(StopUntilForeground(STDIN_FILENO) ? 0 : 1);
      }
      setpgid(job, job);
      signal(SIGTTOU, SIG_IGN);
      if (foreground) tcsetpgrp(STDIN_FILENO, job);
      if (write(go[1], "g", 1) != 1) return 2;
      int status = 0;
      waitpid(job, &status, WUNTRACED);
      std::printf("job %s\n", WIFSTOPPED(status) ? "stopped" : "returned");
      if (WIFSTOPPED(status)) {
        // fg: the terminal, then the continue.
        tcsetpgrp(STDIN_FILENO, job);
        kill(job, SIGCONT);
        waitpid(job, &status, 0);
      }
      std::printf("result %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
      return 0;
    });
    EXPECT_TRUE(shell.WaitFor(foreground ? "job returned" : "job stopped")) << shell.transcript();
    EXPECT_TRUE(shell.WaitFor("result 0")) << shell.transcript();
    EXPECT_EQ(shell.Wait(), 0);
  }
}

}  // namespace
