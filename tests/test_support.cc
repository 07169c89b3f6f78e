#include "test_support.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

SignalGuard::SignalGuard(int signal) : signal_(signal) { sigaction(signal, nullptr, &saved_); }
SignalGuard::~SignalGuard() { sigaction(signal_, &saved_, nullptr); }

namespace {

// Where a test's folders go: scripts found on PATH run only from folders that nobody but root
// or the user can change, which /tmp (anyone may add to it) is not.
std::filesystem::path TempBase() {
  std::error_code ignored;
  if (geteuid() == 0 && std::filesystem::is_directory("/run", ignored)) return "/run";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home == '/' && std::filesystem::is_directory(home, ignored)) return home;
  return std::filesystem::temp_directory_path();
}

}  // namespace

TempFolder::TempFolder() {
  std::string pattern = (TempBase() / "usboffer-test-XXXXXX").string();
  if (mkdtemp(&pattern[0]) == nullptr) std::abort();
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const std::string& content, unsigned mode) {
  std::ofstream(path, std::ios::binary) << content;
  if (mode != 0) chmod(path.c_str(), mode);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

CaptureFd::CaptureFd(int fd) : fd_(fd), saved_(dup(fd)) {
  fflush(nullptr);
  int ends[2];
  if (pipe(ends) != 0) std::abort();
  dup2(ends[1], fd);
  close(ends[1]);
  reader_ = std::thread([this, from = ends[0]] {
    char chunk[4096];
    for (ssize_t n; (n = read(from, chunk, sizeof chunk)) > 0;) text_.append(chunk, static_cast<size_t>(n));
    close(from);
  });
}

std::string CaptureFd::Take() {
  if (saved_ >= 0) {
    fflush(nullptr);
    dup2(saved_, fd_);  // the pipe's last writer is gone: the reader ends
    close(saved_);
    saved_ = -1;
    reader_.join();
  }
  return text_;
}

CaptureFd::~CaptureFd() { Take(); }
