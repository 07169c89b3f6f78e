#pragma once

// A child process on a pseudo-terminal of its own, driven as a person at a keyboard would:
// wait for text on the screen, type keys, read the whole transcript.

#include <sys/types.h>

#include <functional>
#include <string>

// A bound on waiting for an event, times USBOFFER_TIME_SCALE where it is set above 1: on a
// machine far slower or busier than usual, one setting gives every expect more time, and no
// test's code changes. A bound is never what a test decides by.
int ScaledBound(int timeout_ms);

// What an expect waits at most: events come within a second on a quiet machine, and `sudo -i`
// took 14 s to show its prompt beside busy loops and a sanitized build; a bound only ends a case
// whose event never comes, so it lies far beyond that.
constexpr int kExpectBoundMs = 60000;

class PtySession {
 public:
  // Forks; the child becomes a session leader with the terminal as its controlling
  // terminal and standard input, output and error, runs `child` and exits with its result.
  explicit PtySession(const std::function<int()>& child);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Waits until `text` has appeared after everything an earlier WaitFor matched (within
  // ScaledBound(timeout_ms)).
  bool WaitFor(const std::string& text, int timeout_ms = kExpectBoundMs);
  // Types bytes as keys: "\x03" is Ctrl-C, "\x04" Ctrl-D, "\r" Enter.
  void Type(const std::string& keys);
  // The child's wait status once it has ended, or -1 if it is still running after the
  // time-out (it is killed then).
  int Wait(int timeout_ms = kExpectBoundMs);
  const std::string& transcript() const { return transcript_; }
  // The terminal's own side, for reading its mode once the child has ended.
  int terminal() const { return slave_; }

 private:
  bool Pump(int timeout_ms);

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  std::string transcript_;
  std::size_t matched_ = 0;
};
