/*
 * Changes signal state for a while and remembers what was there before: SignalsHeld blocks signals
 * for a scope, SignalHandled swaps in a handler, and ContinueWatch builds on that to notice a
 * SIGCONT. Each restores its own saved state, so nested uses must end in reverse order.
 */
#include "platform/linux/signals.h"

#include <cerrno>

namespace {

// Not reset here: each watch compares it with its own starting value, so nested watches don't
// disturb each other.
volatile sig_atomic_t g_continues = 0;
void NoteContinue(int) { g_continues = g_continues + 1; }

}  // namespace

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

SignalHandled::SignalHandled(int signal, void (*handler)(int), bool restart, When when) : signal_(signal) {
  if (sigaction(signal, nullptr, &before_) != 0) {
    error_ = errno;
    return;
  }
  // An ignored signal stays ignored: active_ is not set, so PutBack leaves it alone.
  if (when == When::kIfDefault && before_.sa_handler != SIG_DFL) return;
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = restart ? SA_RESTART : 0;
  active_ = sigaction(signal, &action, nullptr) == 0;
  if (!active_) error_ = errno;
}

bool SignalHandled::PutBack() {
  if (!active_) return true;
  // Cleared first, so a failed restore is not retried and a second call returns true.
  active_ = false;
  return sigaction(signal_, &before_, nullptr) == 0;
}

ContinueWatch::ContinueWatch(bool restart) : handled_(SIGCONT, NoteContinue, restart), start_(g_continues) {}

// Nested in another watch, the handler found is this one's own, and it counts for both.
bool ContinueWatch::active() const { return handled_.active() || handled_.before().sa_handler == NoteContinue; }

bool ContinueWatch::continued() const { return g_continues != start_; }
