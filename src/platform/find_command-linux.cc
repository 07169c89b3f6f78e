#include "platform/find_command-linux.h"

#include <limits.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string ReadLink(const char* path) {
  for (std::size_t size = 256;; size *= 2) {
    std::string target(size, '\0');
    const ssize_t n = readlink(path, &target[0], size);
    if (n < 0) return std::string();
    if (static_cast<std::size_t>(n) < size) return target.substr(0, static_cast<std::size_t>(n));
  }
}

// Follows the symbolic links from `path` as exec did, each relative target taken from its
// link's folder. A relative path stays relative: the tool never leaves its working folder,
// whose absolute path may be too long to use.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    const std::string target = ReadLink(path.c_str());
    if (target.empty()) break;  // not a link: the file itself
    const std::size_t slash = path.rfind('/');
    path = target[0] == '/' || slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
  }
  return path;
}

// The folder of this executable's file (links followed), "/" included. /proc may be missing
// (a chroot, a container) or give a path too long to use; then the path the kernel was asked
// to run is followed instead, which names the same file.
std::string OwnFolder(const std::string& name) {
  std::string exe = ReadLink("/proc/self/exe");
  if (exe.empty() || exe[0] != '/' || exe.size() + 1 + name.size() >= PATH_MAX) {
    const char* run = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (run == nullptr || *run == '\0') return std::string();
    exe = FollowLinks(run);
  }
  const std::size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : exe.substr(0, slash);
}

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// Never the working folder: as root, a script planted there must not run in an installer's
// place.
std::string FindCommand(const std::string& name) {
  const std::string own = OwnFolder(name);
  if (!own.empty() && IsRegularFile(Join(own, name))) return Join(own, name);
  const char* path = std::getenv("PATH");
  for (const char* p = path ? path : ""; *p != '\0';) {
    const char* end = p;
    while (*end != '\0' && *end != ':') ++end;
    const std::string folder(p, end);
    if (!folder.empty() && folder[0] == '/' && IsRegularFile(Join(folder, name))) return Join(folder, name);
    p = *end == ':' ? end + 1 : end;
  }
  return std::string();
}

std::string DescribeSearch(const std::string& name) {
  const std::string own = OwnFolder(name);
  return "not in " +
         (own.empty() ? std::string("the tool's folder (which could not be found)") : own + " (the tool's folder)") +
         " or a folder of PATH; the working folder is never searched";
}
