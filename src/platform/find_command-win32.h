#pragma once

// Where an installer named by its bare file name is found on Windows.

#include <windows.h>

#include <string>
#include <vector>

// Looks `name` up in the exe's folder, the system folder, the Windows folder, then the
// absolute folders of PATH that lie outside the user's profile: 0 with its path, or the error
// to report (ERROR_FILE_NOT_FOUND, with where it looked in *notFound, UTF-8; or what kept the
// exe's own folder from being read: then nothing runs rather than a script from elsewhere).
DWORD FindCommand(const std::wstring& name, std::wstring* path, std::string* notFound);

// Whether `folder` lies inside one of `profiles` (the user's profile and application-data
// folders): any program of the user writes there without elevation. Compared without regard
// to case or a closing backslash.
bool InsideAny(const std::wstring& folder, const std::vector<std::wstring>& profiles);

// A file, or a link to one; a link whose target is missing is no script, as a folder is not.
bool IsFile(const std::wstring& path);

std::wstring SystemFolder();
