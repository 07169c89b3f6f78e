#pragma once

// Where an installer named by its bare file name is found on Windows.

#include <windows.h>

#include <string>

// Looks `name` up in the exe's folder, the system folder, the Windows folder, then the
// absolute folders of PATH: 0 with its path, or the error to report (ERROR_FILE_NOT_FOUND, or
// what kept the exe's own folder from being read: then nothing runs rather than a script from
// another folder).
DWORD FindCommand(const std::wstring& name, std::wstring* path);

// A file, or a link to one; a link whose target is missing is no script, as a folder is not.
bool IsFile(const std::wstring& path);

std::wstring SystemFolder();
