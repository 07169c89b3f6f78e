// The terminal's decisions, from the facts gathered about it: what the tool does before a
// question is drawn.
#include <gtest/gtest.h>

#include "platform/linux/terminal_state.h"

namespace {

// Whoever holds the terminal when the tool does not is the user's job (installers never hold it:
// each has a terminal of its own), even one whose leader has ended, as a pipeline's does.
TEST(DecideBeforeAsking, AskWaitOrDecline) {
  const struct {
    const char* name;
    QuestionFacts facts;
    BeforeAsking decided;
  } cases[] = {
      {"the tool holds it", {Holder::kTool, true, false}, BeforeAsking::kAsk},
      {"whose cannot be told (no controlling terminal)", {Holder::kUnknown, true, false}, BeforeAsking::kAsk},
      {"the user's job holds it", {Holder::kAnother, true, false}, BeforeAsking::kWaitForFg},
      {"the user's job holds it, SIGTTIN ignored", {Holder::kAnother, false, false}, BeforeAsking::kDecline},
      {"another job, the namespace's first process", {Holder::kAnother, false, true}, BeforeAsking::kWaitForFg},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecideBeforeAsking(c.facts), c.decided);
  }
}

}  // namespace
