#pragma once

// The one owner of the tool's signal handling: each change is scoped and puts back what it
// found when its scope ends, however that is left, so that no path forgets a disposition or a
// mask. Only a handler that ends the process sets a disposition by itself.

#include <signal.h>

#include <initializer_list>

// Blocks `signals` for the scope. held() is false when the mask could not be changed.
class SignalsHeld {
 public:
  explicit SignalsHeld(std::initializer_list<int> signals);
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

  bool held() const { return held_; }
  // The mask before: what a wait that lets these signals through (ppoll, sigsuspend) uses.
  const sigset_t& before() const { return before_; }

 private:
  bool held_ = false;
  sigset_t before_;
};

// Handles `signal` by `handler` (or SIG_IGN, SIG_DFL) for the scope, restarting interrupted
// calls when `restart`. kIfDefault leaves a signal the tool was started with ignored, or that
// another owner handles already, as it is; kAlways replaces whatever is there.
class SignalHandled {
 public:
  enum class When { kIfDefault, kAlways };
  SignalHandled(int signal, void (*handler)(int), bool restart, When when = When::kIfDefault);
  ~SignalHandled() { PutBack(); }
  SignalHandled(const SignalHandled&) = delete;
  SignalHandled& operator=(const SignalHandled&) = delete;

  // Whether the handler is in place; where it was wanted and could not be set, error() says why.
  bool active() const { return active_; }
  int error() const { return error_; }
  // What the tool had before: whether it was started with the signal ignored, say.
  const struct sigaction& before() const { return before_; }
  // Puts back what was found, once, before the scope ends where that must be told: false, with
  // errno, when it could not be.
  bool PutBack();
  // The change stays for the rest of the process (start-up's own settings).
  void Keep() { active_ = false; }

 private:
  int signal_;
  bool active_ = false;
  int error_ = 0;
  struct sigaction before_ = {};
};

// Watches for SIGCONT for the scope: whether the tool was continued (by fg or bg, after a stop)
// since the watch began. Interrupted calls restart when `restart`; else a continue ends them.
class ContinueWatch {
 public:
  explicit ContinueWatch(bool restart);
  ContinueWatch(const ContinueWatch&) = delete;
  ContinueWatch& operator=(const ContinueWatch&) = delete;

  bool active() const;
  bool continued() const;

 private:
  SignalHandled handled_;
  sig_atomic_t start_;
};
