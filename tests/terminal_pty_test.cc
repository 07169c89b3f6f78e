// The question and the installers on a real pseudo-terminal, where Ctrl-C, Ctrl-D and an
// installer that changes the terminal's mode behave as they do for a user; pipes cannot
// show any of this.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "offer/run_and_wait.h"
#include "platform/confirm.h"
#include "pty_session.h"
#include "test_support.h"

namespace {

class TerminalTest : public testing::Test {
 protected:
  // Installer scripts in a folder the child puts on its PATH.
  void Script(const std::string& name, const std::string& body) {
    WriteFile(folder_ / name, "#!/bin/sh\n" + body, 0755);
  }

  // In the child: runs the installers, then asks the questions, and prints the answers.
  std::function<int()> Run(std::vector<std::string> installers, std::vector<std::string> questions) {
    const std::string path = folder_.path().string() + ":/usr/bin:/bin";
    return [=] {
      setenv("PATH", path.c_str(), 1);
      for (const std::string& installer : installers) RunAndWait(installer.c_str());
      std::string results = "results:";
      for (const std::string& question : questions)
        results += std::to_string(ConfirmYesNo(question.c_str(), nullptr)) + ",";
      std::printf("%s\n", results.c_str());
      return 0;
    };
  }

  static std::string Prompt(const std::string& question) { return "Confirm: " + question + " [Y/n] "; }

  TempFolder folder_;
};

TEST_F(TerminalTest, CtrlDDeclinesThisAndEveryLaterQuestionEachOnItsOwnLine) {
  PtySession tool(Run({}, {"A?", "B?", "C?"}));
  ASSERT_TRUE(tool.WaitFor(Prompt("A?")));
  tool.Type("\x04");
  // Nothing more is typed: a tool that read the terminal again would wait here for ever.
  EXPECT_TRUE(tool.WaitFor("\r\n" + Prompt("B?") + "\r\n" + Prompt("C?") + "\r\nresults:2,2,2,")) << tool.transcript();
  EXPECT_EQ(tool.Wait(), 0);
}

TEST_F(TerminalTest, AnInstallerThatLeavesTheTerminalRawIsUndone) {
  Script("installRaw.bat", "stty raw -echo\necho raw now\n");
  PtySession tool(Run({"installRaw.bat"}, {"After?"}));
  ASSERT_TRUE(tool.WaitFor(Prompt("After?"))) << tool.transcript();
  tool.Type("y\r");
  // Enter is a newline again, and what is typed is echoed again.
  EXPECT_TRUE(tool.WaitFor("y\r\nresults:6,")) << tool.transcript();
  EXPECT_EQ(tool.Wait(), 0);
}

TEST_F(TerminalTest, AnArrowKeyInTheLineIsNoAnswer) {
  PtySession tool(Run({}, {"Arrow?"}));
  ASSERT_TRUE(tool.WaitFor(Prompt("Arrow?")));
  tool.Type("yes\x1b[A\r");
  ASSERT_TRUE(tool.WaitFor(Prompt("Arrow?"))) << "asked again: " << tool.transcript();
  tool.Type("y\r");
  EXPECT_TRUE(tool.WaitFor("results:6,")) << tool.transcript();
  EXPECT_EQ(tool.Wait(), 0);
}

TEST_F(TerminalTest, CtrlCDuringAnInstallerReachesOnlyTheInstallerAndAtAQuestionEndsTheTool) {
  const std::string ended = folder_ / "installer-ended";
  Script("installTrap.bat", "trap 'echo installer interrupted; touch \"" + ended +
                                "\"; exit 3' INT\n"
                                "echo installer started\nwhile :; do sleep 0.1; done\n");
  PtySession tool(Run({"installTrap.bat"}, {"Next?"}));
  ASSERT_TRUE(tool.WaitFor("installer started")) << tool.transcript();
  tool.Type("\x03");
  ASSERT_TRUE(tool.WaitFor("installer interrupted")) << tool.transcript();
  // The walk goes on once the installer has ended.
  ASSERT_TRUE(tool.WaitFor(Prompt("Next?"))) << tool.transcript();
  EXPECT_EQ(ReadFile(ended), "");
  tool.Type("\x03");
  const int status = tool.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status << ": " << tool.transcript();
}

}  // namespace
