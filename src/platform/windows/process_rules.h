#pragma once

// The rules of starting and waiting for an installer on Windows that tests reach on their own
// (tests/wine/process_rules_test.cc); platform/process.h is what the logic calls.

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

// Blocks until `process` has ended. Where the wait itself fails, whether the installer `name`
// still runs cannot be told: the tool says so once, and false tells the caller to ask no
// further question while it may still run.
bool WaitUntilEnded(HANDLE process, const std::string& name);

// Whether one of the tool's standard handles goes in the installer's inherit list. Not an
// absent or invalid one, and never a console pseudo-handle (Windows 7 and older, its low two
// bits set): that is no kernel handle, CreateProcess fails on it there (1450), and the child
// reaches the console through the console anyway.
bool BelongsInHandleList(HANDLE handle);

// The child's environment as a block for CreateProcessW (CREATE_UNICODE_ENVIRONMENT): the
// variables of `own` (a block as GetEnvironmentStringsW gives it) less those named in
// `leftOut`, with those of `set` put in, each replacing one of the same name in any case,
// sorted by name as Windows keeps a block.
std::vector<wchar_t> ChildEnvironment(const wchar_t* own, const std::vector<std::pair<std::wstring, std::wstring>>& set,
                                      const std::vector<std::wstring>& leftOut = {});

// Starts the installer by `start(withList)`, first with the inherit list; when that start fails,
// for whatever reason, once more without it: the list is never why an installer does not start.
template <typename Start>
bool StartWithHandleListFirst(Start start) {
  return start(true) || start(false);
}
