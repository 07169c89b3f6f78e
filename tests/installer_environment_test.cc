/*
 * Checks, through tables of cases, which environment entries an installer is handed, what its PATH
 * becomes, and how the two combine into one list. Each loop names its row with SCOPED_TRACE, so a
 * failure points at the case. The inputs are plain strings and the folder check is a callable
 * passed in, so the expected results need no real folders and no real environment.
 */
#include "platform/linux/installer_environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An entry is judged as one NAME=value string. The name usually decides, but for an exported
// function the value does: FOO=(a b) passes, while udevadm=() {  id; } stays behind.
TEST(HandedToInstaller, WhatMakesAShellInterpreterOrLoaderRunOtherCodeStaysBehind) {
  const struct {
    const char* entry;
    bool handed;
  } cases[] = {
      {"TERM=xterm-256color", true},
      {"LANG=de_DE.UTF-8", true},
      {"DISPLAY=:0", true},
      {"http_proxy=http://proxy:3128", true},
      {"HOME=/home/user", true},
      {"OLDPWD=/tmp", true},      // LD_ only as a prefix
      {"MYBASH_ENV=x", true},     // names compared whole
      {"FOO=(a b)", true},        // not a function's form
      {"BASH_ENV=/home/user/env.sh", false},
      {"ENV=/home/user/.shrc", false},
      {"SHELLOPTS=xtrace", false},
      {"BASHOPTS=extdebug", false},
      {"PS4=$(id)", false},
      {"IFS=/", false},
      {"CDPATH=/home/user", false},
      {"GLOBIGNORE=*", false},
      {"BASH_FUNC_udevadm%%=() {  id; }", false},
      {"udevadm=() {  id; }", false},  // an older bash's exported function
      {"LD_PRELOAD=/home/user/x.so", false},
      {"LD_LIBRARY_PATH=/home/user", false},
      {"GCONV_PATH=/home/user", false},
      {"PYTHONPATH=/home/user/py", false},
      {"PYTHONSTARTUP=/home/user/s.py", false},
      {"PERL5LIB=/home/user/perl", false},
      {"PERLLIB=/home/user/perl", false},
      {"PERL5OPT=-Mx", false},
      {"RUBYLIB=/home/user/rb", false},
      {"RUBYOPT=-rx", false},
      {"NODE_OPTIONS=--require=/home/user/x.js", false},
      {"TMPDIR=/home/user/tmp", false},
      {"=C:=C:\\", false},     // no name
      {"NOEQUALS", false},     // no value: nothing a program reads
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(HandedToInstaller(c.entry), c.handed);
  }
}

// Empty entries count too: "bin::.:/usr/bin:" splits at the colons into bin, empty, ".", /usr/bin
// and empty, and only /usr/bin is left. The third argument is used when nothing is left.
TEST(InstallerSearchPath, TheTrustedAbsoluteFoldersInTheirOrderOnceElseTheSystemDefault) {
  // Trusted: every folder under /usr and /opt/good.
  auto trusted = [](const std::string& folder) {
    // The closing slash is part of the prefix, so /usr/bin passes but /usr itself or /usrlocal
    // would not.
    return folder.compare(0, 5, "/usr/") == 0 || folder == "/opt/good";
  };
  const struct {
    const char* name;
    const char* path;
    const char* expected;
  } cases[] = {
      {"all trusted", "/usr/sbin:/usr/bin", "/usr/sbin:/usr/bin"},
      {"the user's first", "/home/user/bin:/usr/bin:/opt/good", "/usr/bin:/opt/good"},
      {"relative and empty entries are the working folder", "bin::.:/usr/bin:", "/usr/bin"},
      {"each folder once, where it first stands", "/usr/bin:/opt/good:/usr/bin", "/usr/bin:/opt/good"},
      {"none trusted", "/home/user/bin:/tmp", "/bin:/usr/bin"},
      {"empty", "", "/bin:/usr/bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InstallerSearchPath(c.path, trusted, "/bin:/usr/bin"), c.expected);
  }
}

// The search path arrives finished, so the old PATH value has no say in the result; only the
// position of its first entry counts. Without one, PATH goes last.
TEST(InstallerEnvironment, PathReplacedInPlaceTheRestFilteredInOrder) {
  const struct {
    const char* name;
    std::vector<std::string> own;
    std::vector<std::string> expected;
  } cases[] = {
      {"PATH replaced where it stood",
       {"HOME=/root", "PATH=/home/user/bin:/usr/bin", "BASH_ENV=/x", "TERM=xterm"},
       {"HOME=/root", "PATH=/usr/bin", "TERM=xterm"}},
      {"no PATH: one is added", {"TERM=xterm"}, {"TERM=xterm", "PATH=/usr/bin"}},
      {"PATH twice: the first place, once", {"PATH=/a", "LANG=C", "PATH=/b"}, {"PATH=/usr/bin", "LANG=C"}},
      {"nothing", {}, {"PATH=/usr/bin"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InstallerEnvironment(c.own, "/usr/bin"), c.expected);
  }
}

}  // namespace
