// The terminal's decisions, from the facts gathered about it: when the tool takes the terminal
// back, and what it does before a question is drawn.
#include <gtest/gtest.h>

#include "platform/linux/terminal_state.h"

namespace {

ForegroundFacts Group(bool visible, bool gone, bool madeByTool) { return ForegroundFacts{visible, gone, madeByTool}; }

TEST(TakesTerminalBack, OnlyWhatTheToolsInstallersLeftOrNobodyHolds) {
  const struct {
    const char* name;
    ForegroundFacts foreground;
    bool heldAtStart, continued, takes;
  } cases[] = {
      {"the installer's group, still there", Group(true, false, true), true, false, true},
      {"a group nobody is left in", Group(true, true, false), true, false, true},
      {"the user's shell (Ctrl-Z, bg)", Group(true, false, false), true, false, false},
      {"the installer's group, but the user stopped and continued the tool", Group(true, false, true), true, true,
       false},
      {"a group nobody is left in, after a stop and continue", Group(true, true, false), true, true, true},
      {"the tool did not hold the terminal when it began", Group(true, true, true), false, false, false},
      {"a group whose number cannot be seen (PID namespace)", Group(false, true, true), true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TakesTerminalBack(c.foreground, c.heldAtStart, c.continued), c.takes);
  }
}

TEST(DecideBeforeAsking, AskTakeBackWaitOrDecline) {
  const struct {
    const char* name;
    QuestionFacts facts;
    BeforeAsking decided;
  } cases[] = {
      {"the tool holds it", {Holder::kTool, Group(true, false, false), true, false}, BeforeAsking::kAsk},
      {"whose cannot be told", {Holder::kUnknown, Group(false, false, false), true, false}, BeforeAsking::kAsk},
      {"an installer's child holds it, alive",
       {Holder::kAnother, Group(true, false, true), true, false},
       BeforeAsking::kTakeBack},
      {"a group that has ended holds it",
       {Holder::kAnother, Group(true, true, false), true, false},
       BeforeAsking::kTakeBack},
      {"an installer's child holds it, SIGTTIN ignored",
       {Holder::kAnother, Group(true, false, true), false, false},
       BeforeAsking::kTakeBack},
      {"the user's shell holds it",
       {Holder::kAnother, Group(true, false, false), true, false},
       BeforeAsking::kWaitForFg},
      {"the user's shell holds it, SIGTTIN ignored",
       {Holder::kAnother, Group(true, false, false), false, false},
       BeforeAsking::kDecline},
      {"another job, the namespace's first process",
       {Holder::kAnother, Group(false, false, false), false, true},
       BeforeAsking::kWaitForFg},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecideBeforeAsking(c.facts), c.decided);
  }
}

}  // namespace
