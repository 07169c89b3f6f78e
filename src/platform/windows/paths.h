#pragma once

// Path rules of the Win32 layer: how PATH is read, how a path is joined and made long enough
// for the file calls, and how a long path is handed to the command interpreter. Tested under
// Wine on their own.

#include <windows.h>

#include <string>
#include <vector>

// PATH's entries as the command interpreter reads them: a quoted stretch may hold ';', and
// quotes are removed wherever they stand ("C:\Tools\a;b", C:\"Program Files"\x). Empty
// entries are dropped.
std::vector<std::wstring> SplitSearchPath(const std::wstring& path);

// A path from a file call made with the \\?\ prefix, as other programs take it: the prefix
// gone, and \\?\UNC\server\share\... back to \\server\share\....
std::wstring WithoutExtendedPrefix(const std::wstring& path);

// A path that names a network share: \\server\share\..., and \\?\UNC\... or any other
// \\-path that does not name a drive letter (\\?\C:\... and \\.\C:\... are local).
bool IsNetworkPath(const std::wstring& path);

// A drive path (C:\...) or a network or device one (\\server\..., //server/..., \\.\C:\...).
bool IsAbsolutePath(const std::wstring& path);

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);

// File calls take a path beyond MAX_PATH only with the \\?\ prefix, and that only on a full
// path with backslashes: `path` so prefixed where it needs it.
std::wstring ExtendPath(const std::wstring& path);

// The attributes of the entry at `path`, or with `followLink` of what a link there leads to;
// INVALID_FILE_ATTRIBUTES where there is none.
using ReadAttributes = DWORD (*)(const std::wstring& path, bool followLink);
DWORD ReadFileAttributes(const std::wstring& path, bool followLink);

// A file, or a link to one; a link whose target is missing is no script, as a folder is not.
bool IsFile(const std::wstring& path, ReadAttributes read = ReadFileAttributes);

// The system folder, where the tool's interpreter and the DLLs it loads by name come from.
std::wstring SystemFolder();
