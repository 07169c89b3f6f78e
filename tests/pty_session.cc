#include "pty_session.h"

#include <poll.h>
#include <pty.h>
#include <utmp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

PtySession::PtySession(const std::function<int()>& child) {
  // The test keeps its own handle on the terminal's far side, so that what the child wrote
  // just before it ended can still be read (the last close would discard it).
  if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) std::abort();
  std::fflush(nullptr);  // or the child would write the test's pending output once more
  pid_ = fork();
  if (pid_ < 0) std::abort();
  if (pid_ == 0) {
    close(master_);
    if (login_tty(slave_) != 0) _exit(127);
    const int result = child();
    std::fflush(nullptr);
    _exit(result);
  }
}

PtySession::~PtySession() {
  if (pid_ > 0) Wait(0);
  close(master_);
  close(slave_);
}

bool PtySession::Pump(int timeout_ms) {
  pollfd ready = {master_, POLLIN, 0};
  if (poll(&ready, 1, timeout_ms) <= 0) return false;
  char chunk[4096];
  const ssize_t n = read(master_, chunk, sizeof chunk);
  if (n <= 0) return false;
  transcript_.append(chunk, static_cast<std::size_t>(n));
  return true;
}

int ScaledBound(int timeout_ms) {
  const char* scale = std::getenv("USBOFFER_TIME_SCALE");
  const int factor = scale != nullptr ? std::atoi(scale) : 1;
  return factor > 1 ? timeout_ms * factor : timeout_ms;
}

bool PtySession::WaitFor(const std::string& text, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ScaledBound(timeout_ms));
  for (;;) {
    const std::size_t at = transcript_.find(text, matched_);
    if (at != std::string::npos) {
      matched_ = at + text.size();
      return true;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Nothing more came in time, or the terminal was closed: the text cannot appear.
    if (left.count() <= 0 || !Pump(static_cast<int>(left.count()))) return false;
  }
}

void PtySession::Type(const std::string& keys) {
  for (std::size_t done = 0; done < keys.size();) {
    const ssize_t n = write(master_, keys.data() + done, keys.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

int PtySession::Wait(int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(-pid_, SIGKILL);  // the child leads its own session and process group
      waitpid(pid_, &status, 0);
      pid_ = -1;
      return -1;
    }
    if (!Pump(20)) usleep(1000);
  }
  while (Pump(0)) {
  }
  pid_ = -1;
  return status;
}
