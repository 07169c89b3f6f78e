#include "platform/linux/trusted_path.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/error_line.h"

namespace {

// The names of `path` from its last to its first, so that the walk pops them in order.
void PushNames(const std::string& path, std::vector<std::string>* names) {
  std::size_t end = path.size();
  while (end > 0) {
    const std::size_t slash = path.rfind('/', end - 1);
    const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
    if (end > begin) names->push_back(path.substr(begin, end - begin));
    if (slash == std::string::npos) break;
    end = slash;
  }
}

std::string Describe(const std::string& entry, Changeable who, unsigned owner) {
  std::string how;
  switch (who) {
    case Changeable::kByNoOneElse:
      return std::string();
    case Changeable::kOwnedByAnother:
      how = "it belongs to uid " + std::to_string(owner);
      break;
    case Changeable::kByItsGroup:
      how = "its group may write it";
      break;
    case Changeable::kByEveryone:
      how = "everyone may write it";
      break;
  }
  return "users other than root can change " + ShownName(entry) + ": " + how;
}

// /proc's links (/dev/fd/N, /proc/PID/cwd, /proc/PID/root) are no text: exec follows them to
// the object itself, which may lie in another process's mount namespace, while their text
// names a folder of this one. Nothing reached through /proc is judged, so none is trusted.
bool OnProc(const std::string& folder) {
  struct statfs info;
  return statfs(folder.c_str(), &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

}  // namespace

std::string ReadLink(const std::string& path, int* error) {
  for (std::size_t size = 256;; size *= 2) {
    std::string target(size, '\0');
    const ssize_t n = readlink(path.c_str(), &target[0], size);
    if (n < 0) {
      if (error != nullptr) *error = errno;
      return std::string();
    }
    if (static_cast<std::size_t>(n) < size) return target.substr(0, static_cast<std::size_t>(n));
  }
}

Changeable WhoElseChanges(unsigned owner, unsigned mode, unsigned self) {
  if (owner != 0 && owner != self) return Changeable::kOwnedByAnother;
  if ((mode & S_IWOTH) != 0) return Changeable::kByEveryone;
  if ((mode & S_IWGRP) != 0) return Changeable::kByItsGroup;
  return Changeable::kByNoOneElse;
}

// Walks the way as the kernel does, one name at a time from /, each link replaced by its target
// where it stands; each folder looked in and the file at the end are judged. Since every folder
// already walked is resolved, ".." is its parent.
std::string WhyUntrusted(const std::string& path, unsigned self, std::size_t* budget) {
  std::vector<std::string> names;
  PushNames(path, &names);
  std::string at = "/";
  int links = 0;
  struct stat info;
  if (lstat("/", &info) != 0) return "/ could not be examined, " + ErrorWords(errno);
  std::string why = Describe("/", WhoElseChanges(info.st_uid, info.st_mode, self), info.st_uid);
  while (why.empty() && !names.empty()) {
    if (budget != nullptr) {
      if (*budget == 0) return kBudgetSpent;
      --*budget;
    }
    const std::string name = names.back();
    names.pop_back();
    if (name == ".") continue;
    if (name == "..") {
      at = at.substr(0, at.rfind('/'));
      if (at.empty()) at = "/";
      continue;
    }
    if (OnProc(at)) return "it is reached through /proc, whose links may lead elsewhere than their text";
    const std::string next = at == "/" ? "/" + name : at + "/" + name;
    if (lstat(next.c_str(), &info) != 0) return ShownName(next) + " could not be examined, " + ErrorWords(errno);
    if (S_ISLNK(info.st_mode)) {
      int error = 0;
      const std::string target = ReadLink(next, &error);
      if (++links > 40) error = ELOOP;
      if (error != 0) return "the link " + ShownName(next) + " could not be followed, " + ErrorWords(error);
      PushNames(target, &names);
      if (target[0] == '/') at = "/";
      continue;
    }
    why = Describe(next, WhoElseChanges(info.st_uid, info.st_mode, self), info.st_uid);
    at = next;
  }
  return why;
}
