#pragma once

// Wide text for the Win32 layer: every path is handled wide, so that a folder named in any
// script, or longer than MAX_PATH, is the folder the file calls see.

#include <windows.h>

#include <string>
#include <vector>

// Calls `get(buffer, size)`, a wide Win32 call that returns the length it wrote or the size it
// needs, with a buffer that grows until the whole text fits. Empty on failure, with the
// call's own error in GetLastError().
template <typename Get>
std::wstring ReadGrowing(Get get) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = get(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::wstring();
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(buffer.size() * 2 > length + 1 ? buffer.size() * 2 : length + 1);
  }
}

// ANSI text (the table's names) as wide text.
std::wstring Widen(const char* text);

// Wide text as UTF-8, for the tool's lines.
std::string Narrow(const std::wstring& text);
