#pragma once

// How the Win32 layer reads PATH and hands a script's path to the command interpreter: pure
// text rules, kept apart so that they are tested under Wine on their own.

#include <string>
#include <vector>

// PATH's entries as the command interpreter reads them: a quoted stretch may hold ';', and
// quotes are removed wherever they stand ("C:\Tools\a;b", C:\"Program Files"\x). Empty
// entries are dropped.
std::vector<std::wstring> SplitSearchPath(const std::wstring& path);

// A path from a file call made with the \\?\ prefix, as other programs take it: the prefix
// gone, and \\?\UNC\server\share\... back to \\server\share\....
std::wstring WithoutExtendedPrefix(const std::wstring& path);
