#pragma once

// Scoped changes to the tool's signal handling: each puts back what it found when its scope
// ends, however that is left, so that no path forgets a disposition or a mask.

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

// Handles `signal` by `handler` for the scope, restarting interrupted calls when `restart`.
// A signal the tool was started with ignored, or that another owner handles already, is left
// as it is: active() says whether the handler is in place.
class SignalHandled {
 public:
  SignalHandled(int signal, void (*handler)(int), bool restart);
  ~SignalHandled();
  SignalHandled(const SignalHandled&) = delete;
  SignalHandled& operator=(const SignalHandled&) = delete;

  bool active() const { return active_; }

 private:
  int signal_;
  bool active_ = false;
  struct sigaction before_;
};
