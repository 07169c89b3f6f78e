#pragma once

// The terminal question behind ConfirmYesNo on POSIX, over any pair of file
// descriptors so that tests can drive it through a pipe or a pseudo-terminal.

#include <signal.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/confirm.h"

// Whether the input has ended: once it has, no later question reads it again; `error` is then
// the failed read's errno, 0 at the input's end.
struct TerminalInput {
  int fd;
  bool ended;
  int error = 0;
};

// How a read waits at a question the tool holds on a terminal (QuestionMode::Wait); the
// default, for pipes and files, reads plainly. The signals that stop a job are held except
// while a key is awaited (ppoll with `mask`): a stop sets `*stopped`, and the read returns the
// question to its caller, as does a read that fails with EIO (the tool's job is in the
// background, or the terminal hung up). An empty line that comes within `hastyMs` of the
// question being drawn is thrown away and the question drawn again: nobody has read it by
// then, it is the second Enter of a double press, and Enter alone is Yes. An explicit answer
// counts at once; from pipes and files (0) every line counts. `now` reads the clock the rule
// goes by; a test hands in one of its own, so that the rule is judged without a bet on time.
// `signalKeys` are read as keys where the terminal sends no signal to the tool (another
// session's terminal): each raises its signal ({SIGINT, key}, {SIGQUIT, key}; 0 for none).
struct QuestionWait {
  const sigset_t* mask = nullptr;
  const volatile sig_atomic_t* stopped = nullptr;
  int hastyMs = 0;
  std::chrono::steady_clock::time_point (*now)() = &std::chrono::steady_clock::now;
  int signalKeys[2][2] = {{0, 0}, {0, 0}};
};

// How long after the question is drawn an Enter alone is taken for one meant before it: the
// second of a double press comes about 0.15 s after the first, and reading the question takes
// a person well over half a second (browsers' security prompts wait 0.5 s to 1 s likewise).
constexpr int kHastyEnterMs = 500;

// The question as it is shown for `prompt`.
std::string QuestionText(const char* prompt);

// Asks on `out`, and as well on `copy` unless it is -1 (the terminal, when `out` is not it).
// Empty when the read was interrupted by a stop or by the background: nothing was answered,
// and the caller asks again once the tool has the terminal back.
std::optional<Answer> AskYesNo(TerminalInput& in, int out, const char* prompt, int copy = -1,
                               const QuestionWait& wait = QuestionWait());
