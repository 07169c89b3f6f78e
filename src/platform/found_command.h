#pragma once

// Where the search for an installer named by its bare file name ended, on either platform; each
// platform's search (find_command.h in its folder) says which folders it looks in and why.

#include <string>

#ifdef _WIN32
using PathText = std::wstring;  // UTF-16, as Windows names files: every name it can hold
#else
using PathText = std::string;  // bytes, as POSIX names files
#endif

struct FoundCommand {
  PathText path;  // the script to start; empty when it was found nowhere
  // 0 when found. Else errno, or the system's error code on Windows: not found (ENOENT,
  // ERROR_FILE_NOT_FOUND); EACCES, as execvp says, when a folder that might hold it could not be
  // searched; on Windows, what kept the exe's own folder from being read: then nothing runs
  // rather than a script from elsewhere.
  int error = 0;
  std::string notFound;  // UTF-8: where the search looked, and why a folder holding it was passed over
};
