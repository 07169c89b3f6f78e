#pragma once

// Small helpers the test suites share: a temporary folder that removes itself, and standard
// output or error captured through a pipe.

#include <signal.h>

#include <filesystem>
#include <string>
#include <thread>

// A fresh folder where only root or the user can add to the way (/run as root, else the home
// folder), removed with all it holds.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return (path_ / relative).string(); }

 private:
  std::filesystem::path path_;
};

// Puts a signal's process-wide handling back as it was when the guard was made, however the
// test ends: a failed assertion cannot change the tests after it.
class SignalGuard {
 public:
  explicit SignalGuard(int signal);
  ~SignalGuard();
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

 private:
  int signal_;
  struct sigaction saved_;
};

// Writes `content` to `path` byte for byte; `mode` sets its permissions when nonzero.
void WriteFile(const std::string& path, const std::string& content, unsigned mode = 0);
std::string ReadFile(const std::string& path);

// Redirects a file descriptor (1 or 2) into a pipe until Take() returns what was written.
// A reader thread drains the pipe, so output of any size cannot block the test.
class CaptureFd {
 public:
  explicit CaptureFd(int fd);
  ~CaptureFd();
  CaptureFd(const CaptureFd&) = delete;
  CaptureFd& operator=(const CaptureFd&) = delete;
  std::string Take();

 private:
  int fd_;
  int saved_;
  std::string text_;
  std::thread reader_;
};
