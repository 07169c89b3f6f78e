/*
 * Sorts and rewrites path texts, mostly by their leading characters alone; only lengthening a
 * path, reading attributes and finding the system folder ask Windows. IsFile by default reads
 * through ReadFileAttributes, which first passes the path through ExtendPath, so a long path needs
 * no preparation by the caller.
 */
#include "platform/windows/paths.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

std::vector<std::wstring> SplitSearchPath(const std::wstring& path) {
  std::vector<std::wstring> entries;
  std::wstring entry;
  bool quoted = false;
  for (const wchar_t c : path) {
    if (c == L'"') {
      quoted = !quoted;
    } else if (c == L';' && !quoted) {
      if (!entry.empty()) entries.push_back(entry);
      entry.clear();
    } else {
      entry += c;
    }
  }
  // The last entry has no ';' behind it; after an unclosed quote it holds all the remaining text,
  // semicolons included.
  if (!entry.empty()) entries.push_back(entry);
  return entries;
}

std::wstring WithoutExtendedPrefix(const std::wstring& path) {
  // Tested before the shorter prefix, which matches too and would leave UNC\server\share, a
  // relative path.
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + path.substr(8);
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
  return path;
}

bool IsNetworkPath(const std::wstring& path) {
  if (path.size() < 2 || (path[0] != L'\\' && path[0] != L'/') || (path[1] != L'\\' && path[1] != L'/')) return false;
  const bool device = path.size() > 3 && (path[2] == L'?' || path[2] == L'.') && (path[3] == L'\\' || path[3] == L'/');
  const bool drive = device && path.size() > 5 &&
                     ((path[4] >= L'A' && path[4] <= L'Z') || (path[4] >= L'a' && path[4] <= L'z')) && path[5] == L':';
  return !drive;
}

bool IsAbsolutePath(const std::wstring& path) {
  // "C:tool" fails for want of a slash at index 2: it depends on the drive's current folder.
  const bool drive = path.size() > 2 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
  // "//server/share" is a share as "\\server\share" is, never a relative path.
  auto slash = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  return drive || (path.size() > 1 && slash(path[0]) && slash(path[1]));
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  // An empty folder counts as ending in a backslash, so the name comes back alone and not as
  // "\name", which would mean the drive's root.
  const wchar_t last = folder.empty() ? L'\\' : folder.back();
  return last == L'\\' || last == L'/' ? folder + name : folder + L"\\" + name;
}

std::wstring ExtendPath(const std::wstring& path) {
  if (path.size() < MAX_PATH - 12 || path.compare(0, 4, L"\\\\?\\") == 0) return path;
  // Slashes, "." and ".." must be resolved before the prefix goes on, because Windows takes
  // prefixed text literally.
  const std::wstring full =
      ReadGrowing([&](wchar_t* b, DWORD n) { return GetFullPathNameW(path.c_str(), n, b, nullptr); });
  if (full.empty()) return path;
  // A device path (\\.\C:\..., \\?\C:\...) is no share: only its prefix changes.
  if (full.compare(0, 4, L"\\\\.\\") == 0 || full.compare(0, 4, L"\\\\?\\") == 0) return L"\\\\?\\" + full.substr(4);
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

bool IsFile(const std::wstring& path, ReadAttributes read) {
  const DWORD attributes = read(path, false);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
  const DWORD target = read(path, true);
  return target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

DWORD ReadFileAttributes(const std::wstring& path, bool followLink) {
  const std::wstring extended = ExtendPath(path);
  if (!followLink) return GetFileAttributesW(extended.c_str());
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened and would look missing; with
  // no FILE_FLAG_OPEN_REPARSE_POINT, the open lands on the link's target.
  const HANDLE file =
      CreateFileW(extended.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return INVALID_FILE_ATTRIBUTES;
  BY_HANDLE_FILE_INFORMATION information;
  const DWORD attributes =
      GetFileInformationByHandle(file, &information) ? information.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
  CloseHandle(file);
  return attributes;
}

std::wstring SystemFolder() {
  return ReadGrowing([](wchar_t* b, DWORD n) { return GetSystemDirectoryW(b, n); });
}
