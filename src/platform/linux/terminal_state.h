#pragma once

// The one owner of the terminal the tool shares with its shell: whether the tool holds it, its
// mode saved before an installer and put back once it has ended, and the question's own line
// mode while it is asked. Facts are gathered (LearnQuestionFacts), decided by a pure function
// (DecideBeforeAsking), then acted on.
//
// The user's terminal is never lent to an installer: each runs on a terminal of its own
// (installer_terminal.h), so the tool never has to take the terminal back or hunt for what an
// installer left reading it. Before a question it asks only whether it holds the terminal; when
// it does not, the job that holds it is the user's: the tool waits for fg, or declines where it
// cannot stop to wait. Keys typed meanwhile are discarded, and an Enter alone within half a
// second of a question answers nothing (QuestionWait), wherever the input is a terminal.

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
  int inputFlags = -1;       // standard input's file status flags, -1 if unknown
  // Whether standard output and error are the input's terminal: what an installer on a terminal
  // of its own gets as those.
  bool sameAsInput[2] = {false, false};
};

// Saves the state before an installer starts.
void SaveTerminal(TerminalState* state);

// What to do before a question is drawn, from whose the terminal is.
enum class BeforeAsking {
  kAsk,        // the tool's, or whose cannot be told (no controlling terminal)
  kWaitForFg,  // the user's: stop with the job until fg brings the tool back
  kDecline,    // the user's, and the tool cannot stop to wait (SIGTTIN ignored or held)
};
struct QuestionFacts {
  Holder holder = Holder::kUnknown;
  bool canStop = true;            // a read from the background stops the tool (SIGTTIN's default)
  bool firstOfNamespace = false;  // PID 1, whom nothing of its own stops: it waits, asleep
};
BeforeAsking DecideBeforeAsking(const QuestionFacts& facts);

// The facts for the terminal on `fd` now.
QuestionFacts LearnQuestionFacts(int fd);

// After the installer (named `after` in a failure's line) has ended: the mode and keys typed
// meanwhile, but only on a terminal the tool holds; then the input's file status flags, wherever
// it reads from. What cannot be put back is told on standard error.
void RestoreTerminal(TerminalState& state, const char* after);

// The question's own terms on the terminal `fd`, for the life of the object, where no other
// job holds it (elsewhere it changes nothing): lines as a terminal normally reads them whatever mode it was left in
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
  int signalKeys_[2][2] = {{0, 0}, {0, 0}};  // as QuestionWait has them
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
