#pragma once

// Where an installer named by its bare file name is found on Windows.

#include <windows.h>

#include <string>
#include <vector>

// Where the search ended: the script's path, or why it was not found, for the error line.
struct FoundCommand {
  std::wstring path;  // empty when it was found nowhere
  // Not found: ERROR_FILE_NOT_FOUND, with where it looked in `notFound` (UTF-8); or what kept
  // the exe's own folder from being read: then nothing runs rather than a script from elsewhere.
  DWORD error = 0;
  std::string notFound;
};

// Looks `name` up in the exe's folder, the system folder, the Windows folder, then the
// absolute folders of PATH that lie outside the user's profile.
FoundCommand FindCommand(const std::wstring& name);

// Whether `folder` lies inside one of `profiles` (the user's profile and application-data
// folders): any program of the user writes there without elevation. Compared without regard
// to case or a closing backslash.
bool InsideAny(const std::wstring& folder, const std::vector<std::wstring>& profiles);
