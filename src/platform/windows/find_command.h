#pragma once

// Which folders are searched for an installer named by its bare file name on Windows, in what
// order, and why a folder of PATH is passed over.
//
// The exe's own folder (where the technician unpacked the scripts), the system folder and the
// Windows folder, then each absolute folder of PATH that only administrators can change. The
// elevated tool must not run what a program without administrator rights could put in its way:
// PATH itself is the user's to write (HKCU\Environment), so a folder of it is judged by what it
// is, not by how it is written: by its real path (links, junctions, mapped drives and short
// names resolved), never inside the user's profile (taken from the account, not from the
// environment), and with no write, append, create or change-permission access for anyone but
// administrators, SYSTEM and TrustedInstaller. The working folder is never searched.

#include <windows.h>

#include <string>
#include <vector>

// A folder of PATH that was not searched, and why, for the error line.
struct PassedOver {
  std::wstring folder;  // as PATH names it
  std::string why;      // "it lies in the user's profile (...)", "users other than administrators can change it", ...
};

// Where the search ended: the script's path, or why it was not found, for the error line.
struct FoundCommand {
  std::wstring path;  // empty when it was found nowhere
  // Not found: ERROR_FILE_NOT_FOUND, with where it looked in `notFound` (UTF-8); or what kept
  // the exe's own folder from being read: then nothing runs rather than a script from elsewhere.
  DWORD error = 0;
  std::string notFound;
};

FoundCommand FindCommand(const std::wstring& name);

// Whether `folder` lies inside one of `profiles` (the user's profile folders): any program of
// the user writes there without elevation. Compared without regard to case or a closing
// backslash; both are real paths.
bool InsideAny(const std::wstring& folder, const std::vector<std::wstring>& profiles);

// Whether a folder with security descriptor `sd` can be changed only by administrators, SYSTEM
// and TrustedInstaller: its owner is one of them, and no other account or group is allowed to
// create, write or append there, to delete in it, or to change its permissions or owner, on
// the folder itself or on the files it will hold. A descriptor without a list lets everyone.
bool OnlyAdministratorsChange(PSECURITY_DESCRIPTOR sd);
