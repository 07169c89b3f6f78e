#pragma once

// The one owner of the terminal the tool shares with its installers and its shell: whether the
// tool holds it, what an installer may change in it (saved before it starts and put back once
// it has ended, as a shell does after a job), and the question's own line mode while it is
// asked. Facts are gathered (LearnForeground, LearnQuestionFacts), decided by pure functions
// (TakesTerminalBack, DecideBeforeAsking), then acted on.
//
// When does the tool take the terminal back? After an installer, before each question is
// drawn, and whenever a read finds it another's: from a group nobody is left in, or one its
// installer made (its own group, or one a descendant of the tool leads), never from a group the
// user's shell gave it to (TakesTerminalBack).
// What can read it after an installer? Nothing the installer left: each installer runs in a
// process group of its own with the foreground (InstallerGetsOwnGroup), taken back at its end,
// so what it left is a background job that stops at a read; one already waiting in a read is
// stopped then (TakeTerminalFrom). Keys typed meanwhile are discarded, and an Enter alone
// within half a second of a question answers nothing (QuestionWait).

#include <signal.h>
#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>

#include "platform/linux/signals.h"

#include "platform/linux/terminal_prompt.h"

// Whose the terminal on `fd` is: by the groups' numbers where they can be seen, and where they
// cannot (0 in a PID namespace: the groups live outside it) by a read of no bytes with SIGTTIN
// held, which fails from the background and neither waits nor takes a key.
enum class Holder { kTool, kAnother, kUnknown };
Holder TerminalHolder(int fd);

struct TerminalState {
  bool hasTerminal = false;  // standard input is a terminal
  termios mode = {};         // its mode
  bool foreground = false;   // the tool held it
  int inputFlags = -1;       // standard input's file status flags, -1 if unknown
  // Whether the user stopped and continued the tool since the installer last got the terminal
  // from it; gone with the state, so a start that fails leaves no watch behind.
  std::optional<ContinueWatch> continues;
};

// Saves the state and, until RestoreTerminal, notes whether the tool is stopped and continued.
void SaveTerminal(TerminalState* state);

// Whether an installer runs in a process group of its own with the terminal's foreground, as a
// shell runs a job: where the tool holds the terminal and can see the groups. What it leaves
// behind in that group is then in the background once it has ended, so a leftover reader of
// the terminal stops (SIGTTIN) instead of taking the next answer.
bool InstallerGetsOwnGroup(const TerminalState& state);

// The installer in its own group (`installer`) stopped by `signal` (Ctrl-Z, or a read from the
// background): the tool takes the terminal back and stops its own job (its whole process
// group) with the same signal, so that the user's shell sees the job stopped. Once continued,
// the installer gets the terminal again where the tool holds it (fg), and is continued either
// way (fg or bg).
void FollowInstallerStop(TerminalState& state, pid_t installer, int signal);

// What the take-back rule looks at, about the group that holds the terminal when the tool does
// not (LearnForeground gathers it).
struct ForegroundFacts {
  bool visible = false;     // its number can be seen (not 0, as in a PID namespace)
  bool gone = false;        // no process is left in it: it belongs to nobody
  bool madeByTool = false;  // the installer's own, or led by a descendant of the tool
};

// The take-back rule, whenever another group holds the terminal (after an installer, before a
// question is drawn, when a read finds it another's): only when the tool held it when it began
// (`heldAtStart`), and only from a group that is gone, or, unless the user stopped and
// continued the tool meanwhile (then the shell decides who holds it), from one the tool's
// installer made. Any other holder was given the terminal by the user: a shell after Ctrl-Z
// and bg, su's shell, a pager started meanwhile. A group that cannot be seen is never taken from.
bool TakesTerminalBack(const ForegroundFacts& foreground, bool heldAtStart, bool continued);

// The facts about the group that holds `fd` now; `installer` is the one that just ended, or 0.
ForegroundFacts LearnForeground(int fd, pid_t installer);

// What to do before a question is drawn, from whose the terminal is.
enum class BeforeAsking {
  kAsk,        // the tool's, or whose cannot be told
  kTakeBack,   // what an installer left holds it (TakesTerminalBack): the tool takes it back
  kWaitForFg,  // the user's: stop with the job until fg brings the tool back
  kDecline,    // the user's, and the tool cannot stop to wait (SIGTTIN ignored or held)
};
struct QuestionFacts {
  Holder holder = Holder::kUnknown;
  ForegroundFacts foreground;     // of the holder, when it is another
  bool canStop = true;            // a read from the background stops the tool (SIGTTIN's default)
  bool firstOfNamespace = false;  // PID 1, whom nothing of its own stops: it waits, asleep
};
BeforeAsking DecideBeforeAsking(const QuestionFacts& facts);

// The facts for the terminal on `fd` now.
QuestionFacts LearnQuestionFacts(int fd);

// Takes the terminal on `fd` back from `group` (SIGTTOU held meanwhile) and stops what waits
// in that group to read the terminal. True when the tool holds it.
bool TakeTerminalFrom(int fd, pid_t group);

// After the installer `installer` (named `after` in a failure's line) has ended: the mode,
// the foreground (TakesTerminalBack) and keys typed meanwhile, but only on a terminal the tool
// holds; then the input's file status flags, wherever it reads from. What cannot be put back is
// told on standard error.
void RestoreTerminal(TerminalState& state, pid_t installer, const char* after);

// The question's own terms on the terminal `fd`, for the life of the object, where the tool
// holds it (elsewhere it changes nothing): lines as a terminal normally reads them whatever mode it was left in
// (raw, -icrnl, -echo), Enter ending one, what is typed echoed; keys typed before the question
// is drawn thrown away; Ctrl-C, Ctrl-\, a hang-up or SIGTERM end the tool with the user's mode
// put back (the first process of a PID namespace too, whom its own default signals do not
// end). Ctrl-Z, and a read from the background, return the question to its caller (AskYesNo gives no answer):
// stopSignal() then says whether the user stopped it. The user's mode and signal handling are
// back when the object is gone.
class QuestionMode {
 public:
  explicit QuestionMode(int fd);
  ~QuestionMode();
  QuestionMode(const QuestionMode&) = delete;
  QuestionMode& operator=(const QuestionMode&) = delete;

  // How the question's reads wait under these terms: AskYesNo's last argument.
  QuestionWait Wait() const;
  int stopSignal() const;

 private:
  bool holds_ = false;
  // Declared first, so that it goes last: a Ctrl-Z still pending when the question ends meets
  // the user's own handling and stops the tool then.
  std::optional<SignalsHeld> held_;
  std::optional<SignalHandled> handled_[5];
};

// Stops the tool's job until it is in the foreground of the terminal `fd` again. True when the
// tool holds the terminal now, or was continued (by fg, whose shell may hand the terminal over
// just after the SIGCONT, as zsh does; or by bg); false where it cannot be stopped (an orphaned
// group, or no watch for the continue).
bool StopUntilForeground(int fd);

// Stops the tool by `signal` as its whole job stops, and returns once it is continued. The first
// process of a PID namespace, which nothing of its own stops, waits for the SIGCONT its job gets.
void StopWithJob(int signal);
