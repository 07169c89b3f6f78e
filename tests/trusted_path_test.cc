/*
 * Checks who, apart from root and the user running the tool, could change a script or the way to
 * it. The first test feeds bare owner and mode numbers to WhoElseChanges and needs no files. The
 * others share a fixture that lays out real folders, scripts and links as root, then compare the
 * text WhyUntrusted returns with the one expected, where an empty text means trusted. Expected
 * paths are written with "@" and expanded by At, since the folder's name differs on each run.
 */
#include "platform/linux/trusted_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "platform/error_line.h"
#include "test_support.h"

namespace {

// The modes hold the file type as well as the permission bits, as stat gives them. Where both the
// group and others may write, the wider answer is expected: 01777 and 0666 each have 020 and 002
// set and give kByEveryone, while 0775 has only 020 and gives kByItsGroup.
TEST(WhoElseChanges, OnlyRootOrTheToolsOwnUserWithoutGroupOrOthersWriting) {
  const struct {
    const char* name;
    unsigned owner, mode, self;
    Changeable expected;
  } cases[] = {
      {"root's folder, root runs the tool", 0, S_IFDIR | 0755, 0, Changeable::kByNoOneElse},
      {"root's folder, a user runs the tool", 0, S_IFDIR | 0755, 1000, Changeable::kByNoOneElse},
      {"the user's own folder, the user runs the tool", 1000, S_IFDIR | 0700, 1000, Changeable::kByNoOneElse},
      {"the user's folder, root runs the tool (su keeps the user's PATH)", 1000, S_IFDIR | 0755, 0,
       Changeable::kOwnedByAnother},
      {"another user's folder", 1001, S_IFDIR | 0755, 1000, Changeable::kOwnedByAnother},
      {"sticky and world-writable, as /tmp", 0, S_IFDIR | 01777, 0, Changeable::kByEveryone},
      {"others may write, not read", 0, S_IFDIR | 0702, 0, Changeable::kByEveryone},
      {"its group may write", 0, S_IFDIR | 0775, 0, Changeable::kByItsGroup},
      {"its group may write, set-group-ID", 0, S_IFDIR | 02775, 0, Changeable::kByItsGroup},
      {"a script everyone may write", 0, S_IFREG | 0666, 0, Changeable::kByEveryone},
      {"a script only root may write, all may run", 0, S_IFREG | 0755, 0, Changeable::kByNoOneElse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WhoElseChanges(c.owner, c.mode, c.self), c.expected);
  }
}

// The whole way is walked on real folders; owners other than root need root to lay out.
class TrustedWay : public testing::Test {
 protected:
  void SetUp() override {
    // Skipping here keeps the test body from running, so without root no test of this fixture
    // reaches the chown calls.
    if (geteuid() != 0) GTEST_SKIP() << "laying folders of another user needs root";
    base_ = folder_.path().string();
    // mkdtemp makes the folder 0700. It is opened for searching so that a child running as another
    // user can get as far as the folders laid in it.
    ASSERT_EQ(chmod(base_.c_str(), 0755), 0);
  }
  // A parent must be laid before what it holds. A failed assertion in these helpers leaves only
  // the helper: the test is marked failed but goes on.
  void Folder(const std::string& name, unsigned mode, unsigned owner = 0) {
    ASSERT_EQ(mkdir((base_ + "/" + name).c_str(), mode), 0) << name;
    ASSERT_EQ(chmod((base_ + "/" + name).c_str(), mode), 0);  // past the umask
    ASSERT_EQ(chown((base_ + "/" + name).c_str(), owner, 0), 0);
  }
  void Script(const std::string& name, unsigned mode, unsigned owner = 0) {
    WriteFile(base_ + "/" + name, "#!/bin/sh\n", mode);
    ASSERT_EQ(chown((base_ + "/" + name).c_str(), owner, 0), 0);
  }
  // The target is stored as text and need not exist, which is what lets loop.bat name itself. A
  // relative target counts from the link's own folder, not from base_.
  void Link(const std::string& name, const std::string& target) {
    ASSERT_EQ(symlink(target.c_str(), (base_ + "/" + name).c_str()), 0) << name;
  }
  // Every "@" of `text` stands for the fixture's folder.
  std::string At(std::string text) const {
    // Each search starts again at the front, so the loop ends only because base_ itself holds no
    // "@".
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, base_);
    return text;
  }

  TempFolder folder_;
  std::string base_;
};

TEST_F(TrustedWay, EveryFolderAsWrittenAndAsResolvedAndTheFileAreJudged) {
  // A bare number is enough, as chown takes any uid; it shows up again as "uid 4242" in the
  // expected texts.
  constexpr unsigned kUser = 4242;
  Folder("root", 0755);
  Script("root/ok.bat", 0755);
  Script("root/anyone.bat", 0666);
  Script("root/users.bat", 0755, kUser);
  Folder("sticky", 01777);
  Script("sticky/x.bat", 0755);
  Folder("group", 0775);
  Script("group/x.bat", 0755);
  Folder("home", 0755, kUser);
  Folder("home/bin", 0755);  // root's, but the user may rename it away and make another
  Script("home/bin/x.bat", 0755);
  Script("home/own.bat", 0755, kUser);
  Link("root/to-users.bat", "users.bat");
  Link("root/to-home", "../home/bin");
  Link("home/to-root.bat", "../root/ok.bat");
  Link("root/absolute.bat", base_ + "/root/ok.bat");
  Link("root/loop.bat", "loop.bat");
  // Chains of 40 links (as many as the kernel follows) and of 41, to root's file.
  for (int i = 1; i <= 41; ++i) {
    // chain1 names ok.bat and each later link names the one before, so opening chainN follows N
    // links. From chain41, the links 41 down to 2 use up the 40 allowed and chain1 is the 41st,
    // which is why the expected error names chain1.
    Link("root/chain" + std::to_string(i) + ".bat", i == 1 ? "ok.bat" : "chain" + std::to_string(i - 1) + ".bat");
  }
  Link("root/to-proc", "/proc/1/root");
  // Holds no "@", so At returns it unchanged. On Linux /dev/fd is itself a link into /proc, so the
  // cases below get there through a system link, by name and through a link in root's folder.
  static const char kThroughProc[] = "it is reached through /proc, whose links may lead elsewhere than their text";
  const struct {
    const char* name;
    const char* path;
    unsigned self;
    const char* why;
  } cases[] = {
      {"root's folder and file", "@/root/ok.bat", 0, ""},
      {"a world-writable sticky folder", "@/sticky/x.bat", 0,
       "users other than root can change @/sticky: everyone may write it"},
      {"a folder its group may write", "@/group/x.bat", 0,
       "users other than root can change @/group: its group may write it"},
      {"root's folder in a user's folder", "@/home/bin/x.bat", 0,
       "users other than root can change @/home: it belongs to uid 4242"},
      {"a script everyone may write in root's folder", "@/root/anyone.bat", 0,
       "users other than root can change @/root/anyone.bat: everyone may write it"},
      {"a link in root's folder to a user's file", "@/root/to-users.bat", 0,
       "users other than root can change @/root/users.bat: it belongs to uid 4242"},
      {"a folder reached through a link in root's folder", "@/root/to-home/x.bat", 0,
       "users other than root can change @/home: it belongs to uid 4242"},
      {"a link in a user's folder to root's file", "@/home/to-root.bat", 0,
       "users other than root can change @/home: it belongs to uid 4242"},
      {"an absolute link, root's all the way", "@/root/absolute.bat", 0, ""},
      {"back out of a world-writable folder by ..", "@/sticky/../root/ok.bat", 0,
       "users other than root can change @/sticky: everyone may write it"},
      {"the user's own folder, when the user runs the tool", "@/home/own.bat", kUser, ""},
      {"40 links, as many as exec follows", "@/root/chain40.bat", 0, ""},
      {"41 links, one more than exec follows", "@/root/chain41.bat", 0,
       "the link @/root/chain1.bat could not be followed, error 40 (Too many levels of symbolic links)"},
      {"a link that never ends", "@/root/loop.bat", 0,
       "the link @/root/loop.bat could not be followed, error 40 (Too many levels of symbolic links)"},
      // exec follows these to the object itself, wherever their text points.
      {"a descriptor's folder", "/dev/fd/0/x.bat", 0, kThroughProc},
      {"a process's working folder", "/proc/self/cwd/root/ok.bat", 0, kThroughProc},
      {"a link in root's folder into /proc", "@/root/to-proc/x.bat", 0, kThroughProc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The process stays root throughout: self is only the uid to judge for, so the case of the
    // user's own folder needs no change of user.
    EXPECT_EQ(WhyUntrusted(At(c.path), c.self), At(c.why));
  }
}

// A folder on the way that the user running the tool cannot search: what lies below cannot be
// judged, so it is not trusted (the search itself would be refused there too, but the walk must
// not lean on that).
TEST_F(TrustedWay, AFolderOnTheWayTheUserCannotExamineIsNotTrusted) {
  constexpr unsigned kUser = 4242;
  // Root can still lay out what lies below a 0700 folder. The other user can examine "closed"
  // itself, since its parent is searchable, but nothing in it, so the first failure expected is at
  // closed/bin.
  Folder("closed", 0700);
  Folder("closed/bin", 0755);
  Script("closed/bin/installX.bat", 0755);
  int result[2];
  ASSERT_EQ(pipe(result), 0);
  // Giving up root cannot be undone, so a child does it and the parent stays root to remove the
  // folders.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(result[0]);
    // The group goes first: after setuid the process would no longer have the right to change it.
    if (setgid(kUser) != 0 || setuid(kUser) != 0) _exit(3);
    const std::string why = WhyUntrusted(At("@/closed/bin/installX.bat"), kUser);
    // _exit skips the destructors, so the child does not remove the folder the parent still uses.
    // Status 3 means the user could not be changed, 4 that the text was not written whole.
    _exit(write(result[1], why.data(), why.size()) == static_cast<ssize_t>(why.size()) ? 0 : 4);
  }
  // While the parent held its own copy of the writing end, the read loop below would never see the
  // end of the pipe.
  close(result[1]);
  std::string why;
  char chunk[512];
  for (ssize_t n; (n = read(result[0], chunk, sizeof chunk)) > 0;) why.append(chunk, static_cast<std::size_t>(n));
  close(result[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(why, At("@/closed/bin could not be examined, ") + ErrorWords(EACCES));
}

// A PATH made to be slow to judge: the walk stops when the run's budget is spent, and what is
// left unjudged is not trusted.
TEST_F(TrustedWay, ABudgetSpentLeavesTheRestUntrusted) {
  Folder("root", 0755);
  Script("root/ok.bat", 0755);
  const std::string path = At("@/root/ok.bat");
  std::size_t names = 0;
  // One unit of budget is expected per name on the way, and each name follows one slash:
  // /run/x/root/ok.bat has four, so a budget of 4 is just enough and 3 is one short.
  for (const char* p = path.c_str(); *p != '\0'; ++p) names += *p == '/';
  std::size_t budget = names;
  EXPECT_EQ(WhyUntrusted(path, 0, &budget), "");
  // Reaching exactly zero on the last name still counts as judged; the walk fails only when a name
  // is left with nothing to pay for it.
  EXPECT_EQ(budget, 0u);
  budget = names - 1;
  EXPECT_EQ(WhyUntrusted(path, 0, &budget), kBudgetSpent);
}

}  // namespace
