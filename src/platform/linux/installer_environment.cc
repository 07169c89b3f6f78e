#include "platform/linux/installer_environment.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Variables that make a shell, an interpreter or the C library load or run code of whoever
// set them, or read files of theirs: sudo's list of unsafe variables and glibc's list for
// set-user-ID programs.
constexpr const char* kLeftOutNames[] = {
    // Shells: startup files, options, traced commands, word splitting, cd's search.
    "BASH_ENV", "ENV", "SHELLOPTS", "BASHOPTS", "PS4", "IFS", "CDPATH", "GLOBIGNORE", "FPATH", "NULLCMD",
    "READNULLCMD", "ZDOTDIR", "TMPPREFIX",
    // The C library: conversion modules, locales, messages, resolver and allocator files.
    "GCONV_PATH", "GETCONF_DIR", "GLIBC_TUNABLES", "HOSTALIASES", "LOCALDOMAIN", "LOCPATH", "MALLOC_TRACE",
    "NIS_PATH", "NLSPATH", "PATH_LOCALE", "RESOLV_HOST_CONF", "RES_OPTIONS", "TMPDIR", "TZDIR",
    // Terminal descriptions, parsed by every curses program.
    "TERMINFO", "TERMINFO_DIRS", "TERMPATH", "TERMCAP",
    // Interpreters' module paths and start-up options.
    "PERLLIB", "PERL5LIB", "PERL5OPT", "PERL5DB", "PERLIO_DEBUG", "RUBYLIB", "RUBYOPT", "NODE_OPTIONS", "NODE_PATH",
    "JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS", "JDK_JAVA_OPTIONS"};

// Whole families: the dynamic loader's settings, exported bash functions, Python's settings.
constexpr const char* kLeftOutPrefixes[] = {"LD_", "BASH_FUNC_", "PYTHON", "_RLD"};

bool StartsWith(const std::string& text, const char* prefix) { return text.compare(0, std::strlen(prefix), prefix) == 0; }

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

bool HandedToInstaller(const std::string& entry) {
  const std::size_t equals = entry.find('=');
  if (equals == std::string::npos || equals == 0) return false;  // no variable a program could read
  const std::string name = entry.substr(0, equals);
  for (const char* left : kLeftOutNames) {
    if (name == left) return false;
  }
  for (const char* prefix : kLeftOutPrefixes) {
    if (StartsWith(name, prefix)) return false;
  }
  // A function exported by an older bash: any variable whose value starts so is one to it.
  return !StartsWith(entry.substr(equals + 1), "() ");
}

std::string InstallerSearchPath(const std::string& path, const std::function<bool(const std::string& folder)>& trusted,
                                const std::string& fallback) {
  std::vector<std::string> kept;
  for (std::size_t begin = 0; begin <= path.size();) {
    std::size_t end = path.find(':', begin);
    if (end == std::string::npos) end = path.size();
    const std::string folder = path.substr(begin, end - begin);
    begin = end + 1;
    // Relative and empty entries mean the working folder, which is never trusted.
    if (folder.empty() || folder[0] != '/') continue;
    bool seen = false;
    for (const std::string& k : kept) seen = seen || k == folder;
    if (!seen && trusted(folder)) kept.push_back(folder);
  }
  if (kept.empty()) return fallback;
  std::string joined;
  for (const std::string& folder : kept) joined += (joined.empty() ? "" : ":") + folder;
  return joined;
}

std::vector<std::string> InstallerEnvironment(const std::vector<std::string>& own, const std::string& searchPath) {
  std::vector<std::string> environment;
  bool placed = false;
  for (const std::string& entry : own) {
    if (NameOf(entry) == "PATH") {
      if (!placed) environment.push_back("PATH=" + searchPath);
      placed = true;
    } else if (HandedToInstaller(entry)) {
      environment.push_back(entry);
    }
  }
  if (!placed) environment.push_back("PATH=" + searchPath);
  return environment;
}
