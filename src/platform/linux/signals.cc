#include "platform/linux/signals.h"

SignalsHeld::SignalsHeld(std::initializer_list<int> signals) {
  sigset_t hold;
  sigemptyset(&hold);
  for (const int signal : signals) sigaddset(&hold, signal);
  sigemptyset(&before_);
  held_ = sigprocmask(SIG_BLOCK, &hold, &before_) == 0;
}

SignalsHeld::~SignalsHeld() {
  if (held_) sigprocmask(SIG_SETMASK, &before_, nullptr);
}

SignalHandled::SignalHandled(int signal, void (*handler)(int), bool restart) : signal_(signal) {
  if (sigaction(signal, nullptr, &before_) != 0 || before_.sa_handler != SIG_DFL) return;
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = restart ? SA_RESTART : 0;
  active_ = sigaction(signal, &action, nullptr) == 0;
}

SignalHandled::~SignalHandled() {
  if (active_) sigaction(signal_, &before_, nullptr);
}
