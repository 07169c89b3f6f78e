// The terminal's decisions, from the facts gathered about it: what the tool does before a
// question is drawn.
#include <gtest/gtest.h>

#include "platform/linux/installer_terminal.h"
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

// A key the user types while an installer runs: its terminal's suspend key stops the job where
// that terminal makes signals of keys; every other key, and that one where it does not (a
// program reading keys itself), is the installer's.
TEST(ActOnKey, TheSuspendKeyOfATerminalThatMakesSignalsStopsTheRestPasses) {
  termios cooked = {};
  cooked.c_lflag = ISIG | ICANON | ECHO;
  cooked.c_cc[VSUSP] = 0x1a;
  cooked.c_cc[VINTR] = 0x03;
  termios raw = cooked;
  raw.c_lflag &= ~(ISIG | ICANON);
  termios otherKey = cooked;
  otherKey.c_cc[VSUSP] = 0x19;
  termios disabled = cooked;
  disabled.c_cc[VSUSP] = _POSIX_VDISABLE;
  const struct {
    const char* name;
    unsigned char key;
    termios mode;
    KeyAction action;
  } cases[] = {
      {"Ctrl-Z in a cooked terminal", 0x1a, cooked, KeyAction::kSuspend},
      {"Ctrl-C: the terminal's own signal", 0x03, cooked, KeyAction::kPass},
      {"a letter", 'y', cooked, KeyAction::kPass},
      {"Ctrl-Z to a program in raw mode", 0x1a, raw, KeyAction::kPass},
      {"the suspend key set to Ctrl-Y", 0x19, otherKey, KeyAction::kSuspend},
      {"Ctrl-Z where the suspend key is Ctrl-Y", 0x1a, otherKey, KeyAction::kPass},
      {"no suspend key at all", 0x1a, disabled, KeyAction::kPass},
      {"a NUL where no suspend key is set", 0, disabled, KeyAction::kPass},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ActOnKey(c.key, c.mode), c.action);
  }
}

// While keys are relayed the user's terminal passes every byte as typed, and the control keys
// the user set stay set for when the mode is put back.
TEST(RelayMode, EveryKeyPassesNothingIsEchoedOrTurnedIntoASignal) {
  termios user = {};
  user.c_iflag = ICRNL | IXON | BRKINT;
  user.c_oflag = OPOST | ONLCR;
  user.c_lflag = ISIG | ICANON | ECHO | IEXTEN;
  user.c_cflag = CS7 | PARENB;
  user.c_cc[VINTR] = 0x03;
  const termios relay = RelayMode(user);
  EXPECT_EQ(relay.c_lflag & (ISIG | ICANON | ECHO | IEXTEN), 0u);
  EXPECT_EQ(relay.c_iflag & (ICRNL | IXON | BRKINT), 0u);
  EXPECT_EQ(relay.c_oflag & OPOST, 0u);
  EXPECT_EQ(relay.c_cflag & (CSIZE | PARENB), static_cast<tcflag_t>(CS8));
  EXPECT_EQ(relay.c_cc[VMIN], 1);
  EXPECT_EQ(relay.c_cc[VTIME], 0);
  EXPECT_EQ(relay.c_cc[VINTR], 0x03);
}

}  // namespace
