#pragma once

// Whether a script found on PATH may run: only when nobody but root, or the user the tool runs
// as, could have put it there or changed it. Root's PATH is often the user's own (`su` without
// `-`, `sudo --preserve-env=PATH`), so a folder of it is judged by who can change it, not by
// who named it: every folder from / down, as written and as each link resolves (a link's own
// folder too), and the file itself. The tool's own folder is not judged (README: a
// technician's stick); this rule is for what the search finds elsewhere.

#include <cstddef>
#include <string>

// Who else can change one entry of the way, from its owner and mode bits (the group bits are
// an access list's mask, so a list that lets a named user write shows here too).
enum class Changeable { kByNoOneElse, kOwnedByAnother, kByItsGroup, kByEveryone };

// `self` is the user the tool runs as; root (0) is always trusted. The sticky bit does not
// make a world-writable folder safe: anyone may add a name there.
Changeable WhoElseChanges(unsigned owner, unsigned mode, unsigned self);

// Who besides root and `self` could change `path` (a file the search found, or a folder), in
// words for the error line; empty when nobody could, anywhere on the way. Nothing reached
// through /proc is trusted. `budget`, when given, is the names the run may still look at: a
// PATH made to be slow to judge costs a bounded time, and what is left unjudged is untrusted.
std::string WhyUntrusted(const std::string& path, unsigned self, std::size_t* budget = nullptr);

// The target of the link at `path`, whole however long; empty, with the errno in *error (when
// given), where it is no link or cannot be read.
std::string ReadLink(const std::string& path, int* error = nullptr);

// Why a folder was not judged once the budget was spent.
constexpr char kBudgetSpent[] = "PATH's folders take too long to judge";
