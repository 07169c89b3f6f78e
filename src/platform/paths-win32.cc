/*
 * Splits a search path and strips extended prefixes by text alone, never touching the disk.
 */
#include "platform/paths-win32.h"

std::vector<std::wstring> SplitSearchPath(const std::wstring& path) {
  std::vector<std::wstring> entries;
  std::wstring entry;
  bool quoted = false;
  for (const wchar_t c : path) {
    if (c == L'"') {
      // An unclosed quote keeps every later ';' inside one entry.
      quoted = !quoted;
    } else if (c == L';' && !quoted) {
      if (!entry.empty()) entries.push_back(entry);
      entry.clear();
    } else {
      entry += c;
    }
  }
  if (!entry.empty()) entries.push_back(entry);
  return entries;
}

std::wstring WithoutExtendedPrefix(const std::wstring& path) {
  // Tested first: the shorter prefix matches too and would leave UNC\server\share.
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + path.substr(8);
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
  return path;
}
