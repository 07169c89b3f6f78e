#include "platform/linux/find_command.h"

#include "platform/error_line.h"
#include "platform/linux/trusted_path.h"

#include <limits.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Follows the symbolic links from `path` as exec did, each relative target taken from its
// link's folder. A relative path stays relative: the tool never leaves its working folder,
// whose absolute path may be too long to use.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    const std::string target = ReadLink(path);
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

// A regular file at `path`, or a link to one; else the reason, an errno (EACCES: a folder on
// the way may not be searched).
int RegularFileError(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return errno;
  return S_ISREG(info.st_mode) ? 0 : ENOENT;
}

}  // namespace

// Never the working folder: as root, a script planted there must not run in an installer's
// place. Nor a script on PATH that others than root could have put there (trusted_path.h).
FoundCommand FindCommand(const std::string& name, std::size_t* budget) {
  FoundCommand found;
  std::string denied;      // the folders that could not be searched, for the line
  std::string passedOver;  // the first PATH folder that held one but was not trusted, and why
  auto look = [&](const std::string& folder, const char* what) {
    const int error = RegularFileError(Join(folder, name));
    if (error == EACCES) denied += (denied.empty() ? "" : ", ") + ShownName(folder) + what;
    return error == 0;
  };
  const std::string own = OwnFolder(name);
  if (!own.empty() && look(own, " (the tool's folder)")) {
    found.path = Join(own, name);
    return found;
  }
  const char* path = std::getenv("PATH");
  for (const char* p = path ? path : ""; *p != '\0';) {
    const char* end = p;
    while (*end != '\0' && *end != ':') ++end;
    const std::string folder(p, end);
    // Each look is paid from the budget too: a PATH of many entries costs a bounded time.
    if (*budget == 0) {
      passedOver += "; " + ShownName(folder) + " and the folders after it are not searched: " + kBudgetSpent;
      break;
    }
    --*budget;
    if (!folder.empty() && folder[0] == '/' && look(folder, " (on PATH)")) {
      const std::string why = WhyUntrusted(Join(folder, name), geteuid(), budget);
      if (why.empty()) {
        found.path = Join(folder, name);
        return found;
      }
      if (passedOver.empty()) passedOver = "; " + ShownName(folder) + " holds one, but it is not searched: " + why;
    }
    p = *end == ':' ? end + 1 : end;
  }
  // A user who cannot search the folder that holds it must not be sent looking for a missing file.
  found.error = denied.empty() ? ENOENT : EACCES;
  found.notFound =
      (denied.empty() ? std::string() : denied + " could not be searched; ") + "not in " +
      (own.empty() ? std::string("the tool's folder (which could not be found)") : ShownName(own) + " (the tool's folder)") +
      " or a folder of PATH that only root" + (geteuid() == 0 ? "" : " or this user") +
      " can change; the working folder is never searched" + passedOver;
  return found;
}
