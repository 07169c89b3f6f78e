#include "test_support.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "usboffer-test-XXXXXX").string();
  if (mkdtemp(&pattern[0]) == nullptr) std::abort();
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // A test may leave folders without write permission behind; give them back first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                   ignored);
    }
  }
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

struct CaptureFd::State {
  int fd;
  int saved;
  std::string text;
  std::thread reader;
};

CaptureFd::CaptureFd(int fd) : state_(new State{fd, dup(fd), {}, {}}) {
  fflush(nullptr);
  int ends[2];
  if (pipe(ends) != 0) std::abort();
  dup2(ends[1], fd);
  close(ends[1]);
  const int from = ends[0];
  state_->reader = std::thread([this, from] {
    char chunk[4096];
    for (ssize_t n; (n = read(from, chunk, sizeof chunk)) > 0;) state_->text.append(chunk, static_cast<size_t>(n));
    close(from);
  });
}

std::string CaptureFd::Take() {
  if (state_->saved >= 0) {
    fflush(nullptr);
    dup2(state_->saved, state_->fd);  // the pipe's last writer is gone: the reader ends
    close(state_->saved);
    state_->saved = -1;
    state_->reader.join();
  }
  return state_->text;
}

CaptureFd::~CaptureFd() {
  Take();
  delete state_;
}
